// What every store must do the same way, spoken to directly: the order of
// the leaderboard and the ranks against a recomputation, the walks an index
// beside the store relies on, sessions, bulk loads and failures once closed.
#include "ServiceTestSupport.h"
#include "server/service/ServiceStore.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace zk::server::testing {
namespace {

// Stands for a second game, both as a board without scores and as a place for one player's second
// best. The walk test sorts entries by game id and expects kGame first, so this id has to compare
// greater than kGame.
const std::string kOtherGame = "ffffffffffffffffffffffff";

// Keeps a model of the board in players beside the real store. submit, bulk, merge and newPlayer
// change both together, and checkAgainstRecomputation then compares them. A test that calls the
// store directly leaves the model behind, so it must state its expectations itself.
class ServiceStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // A fatal failure here keeps the test body from running, so tests may use store without a null
    // check.
    void SetUp() override {
        location = GetParam().fresh(dir);
        ASSERT_FALSE(location.empty());
        std::string error;
        store = openServiceStore(location, &error);
        ASSERT_TRUE(store) << error;
    }

    // The order every store must keep: best first, then the earlier reached.
    struct Expected {
        std::string id, name;
        // -1 means no score yet. Zero is a real score: it beats -1 in submit and passes the filter
        // in expectedOrder.
        std::int64_t best = -1;
        // The value of reachCounter when the best was set. It is compared only with other values
        // in the model, never with the store's own seq.
        std::int64_t reached = 0;
    };
    std::vector<Expected> expectedOrder() const {
        std::vector<Expected> out;
        for (const auto& [id, e] : players)
            if (e.best >= 0) out.push_back(e);
        // No two ranked players share a reached value, since each comes from its own increment and
        // a merge moves one instead of copying it. The order is therefore total, and the unstable
        // std::sort gives one result.
        std::sort(out.begin(), out.end(), [](const Expected& a, const Expected& b) {
            return a.best != b.best ? a.best > b.best : a.reached < b.reached;
        });
        return out;
    }
    // The store must hand back the best that stands after the call, not the score sent: with a
    // best of 100, sending 50 must return 100. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void submit(const std::string& id, std::int64_t score) {
        std::int64_t best = 0;
        std::string error;
        ASSERT_TRUE(store->submitScore(kGame, id, score, &best, &error)) << error;
        // An id missing from the model would be added with a blank id and name and spoil later
        // comparisons, so ids should come from bulk or newPlayer.
        Expected& e = players[id];
        // Strictly greater: repeating the same best keeps the earlier reached value, and with it
        // the place among ties.
        if (score > e.best) {
            e.best = score;
            e.reached = ++reachCounter;
        }
        ASSERT_EQ(best, e.best) << id;
    }
    // Scores are multiples of ten from 0 to (distinctScores - 1) * 10, so 40 gives 0 to 390. A
    // small number forces ties.
    void bulk(std::size_t count, std::mt19937& random, int distinctScores) {
        std::vector<ServiceStore::BulkPlayer> batch;
        for (std::size_t i = 0; i < count; ++i) {
            ServiceStore::BulkPlayer p;
            // players does not grow until the load has succeeded, so size() + i is different for
            // each entry. Merged players stay in the map, so a later batch cannot reuse a number
            // either.
            p.id = "bulk" + std::to_string(players.size() + i);
            p.userName = "Bulk " + std::to_string(players.size() + i);
            p.score = static_cast<std::int64_t>(random() % static_cast<unsigned>(distinctScores)) * 10;
            batch.push_back(p);
        }
        std::string error;
        ASSERT_TRUE(store->bulkLoad(kGame, batch, &error)) << error;
        // Reach numbers follow the batch order, so of two loaded players with equal scores the one
        // earlier in the list ranks higher.
        for (const auto& p : batch) players[p.id] = Expected{p.id, p.userName, p.score, ++reachCounter};
    }
    // Asks the store for the rank of every scored player, counted from 1, and then for pages
    // around the start, the middle and the end of the board.
    void checkAgainstRecomputation(const std::string& when) {
        const std::vector<Expected> order = expectedOrder();
        std::string error;
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::int64_t rank = -1;
            ASSERT_TRUE(store->rankOf(kGame, order[i].id, &rank, &error)) << error;
            ASSERT_EQ(rank, static_cast<std::int64_t>(i + 1)) << when << ": " << order[i].id;
        }
        const auto n = static_cast<std::int64_t>(order.size());
        // With n = 1200 the computed offsets are 400, 600, 601, 1191, 1192, 1199, 1200 and 1300.
        // The last two and the huge one lie past the end, where the call must still succeed with
        // no rows. A small board makes some negative, and those are skipped below.
        for (std::int64_t offset : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, std::int64_t{8}, n / 3, n / 2,
                                    n / 2 + 1, n - 9, n - 8, n - 1, n, n + 100, std::int64_t{1000000000}}) {
            for (std::int64_t limit : {1, 8, 100}) {
                if (offset < 0) continue;
                std::vector<ServiceStore::Row> rows;
                ASSERT_TRUE(store->leaderboard(kGame, offset, limit, &rows, &error)) << error;
                // With n = 1200 and limit 8, offset 1192 wants 8 rows, 1199 wants 1, and 1300
                // gives -100, clamped to 0. The size check that follows also keeps the index into
                // order within range.
                const std::int64_t want = std::clamp<std::int64_t>(n - offset, 0, limit);
                ASSERT_EQ(static_cast<std::int64_t>(rows.size()), want) << when << ": offset " << offset;
                for (std::size_t k = 0; k < rows.size(); ++k) {
                    const Expected& e = order[static_cast<std::size_t>(offset) + k];
                    ASSERT_EQ(rows[k].userId, e.id) << when << ": offset " << offset << " row " << k;
                    ASSERT_EQ(rows[k].name, e.name);
                    ASSERT_EQ(rows[k].score, e.best);
                }
            }
        }
    }
    // The owner takes the social id, then the other profile names it and is
    // merged into the owner; the expected order follows.
    void merge(const std::string& owner, const std::string& other, const std::string& socialId) {
        // The same update is sent twice, and the outcome depends on who sends it: the first sender
        // links the social id, the second is merged. The social id must not be in use before the
        // call.
        std::string error, newId;
        ServiceStore::SocialLink link;
        ServiceStore::ProfileUpdate update;
        update.socialId = socialId;
        ASSERT_TRUE(store->updateProfile(owner, update, true, &link, &newId, &error)) << error;
        ASSERT_EQ(link, ServiceStore::SocialLink::Linked);
        ASSERT_TRUE(store->updateProfile(other, update, true, &link, &newId, &error)) << error;
        ASSERT_EQ(link, ServiceStore::SocialLink::Merged);
        ASSERT_EQ(newId, owner);
        // References into a std::map stay valid when the next lookup inserts, so o can be held
        // while m is fetched.
        Expected& o = players[owner];
        Expected& m = players[other];
        // On equal bests the owner keeps its own reached value, even when the other profile got
        // there earlier: 100 reached at 9 stays at 9 although the other had 100 at 4.
        if (m.best > o.best) {
            o.best = m.best;
            o.reached = m.reached;
        }
        // The merged profile leaves the expected board but stays in the map, so players.size()
        // never shrinks and bulk ids stay unique.
        m.best = -1;
    }

    // Uses EXPECT because fatal assertions need a function returning void. The player enters the
    // model without a score, so it is absent from the expected board until submit is called.
    std::string newPlayer(const std::string& name) {
        ServiceStore::User user;
        std::string error;
        EXPECT_TRUE(store->createUser(kGame, "", "", "tolvex", &user, &error)) << error;
        ServiceStore::ProfileUpdate update;
        update.fields = {{"userName", name}};
        ServiceStore::SocialLink link;
        std::string newId;
        EXPECT_TRUE(store->updateProfile(user.id, update, false, &link, &newId, &error)) << error;
        players[user.id] = Expected{user.id, name, -1, 0};
        return user.id;
    }

    // Declared before store so that it is destroyed after it: the location is made from this
    // directory, and the store must be gone first.
    TempDir dir{"zk-store"};
    std::string location;
    std::unique_ptr<ServiceStore> store;
    std::map<std::string, Expected> players;
    std::int64_t reachCounter = 0;
};

TEST_P(ServiceStoreTest, RanksAndPagesAgreeWithARecomputationThroughTiesUploadsAndNewPlayers) {
    // A fixed seed gives the same sequence on every run and platform. Taking the remainder keeps
    // that, whereas the standard distributions may differ between libraries.
    std::mt19937 random(20270104);
    // Few distinct scores: most players share theirs with many others.
    bulk(1200, random, 40);
    checkAgainstRecomputation("after the bulk load");

    // Taken before any new player is added, so the random uploads and the merges below touch bulk
    // players only.
    std::vector<std::string> ids;
    for (const auto& [id, e] : players) ids.push_back(id);
    for (int i = 0; i < 300; ++i) {
        const std::string& id = ids[random() % ids.size()];
        // Scores run from 0 to 440 while the load stopped at 390, so some uploads open places
        // above everyone loaded.
        submit(id, static_cast<std::int64_t>(random() % 45) * 10);  // some rise, some are lower and kept out
    }
    for (int i = 0; i < 40; ++i) {
        std::string id = newPlayer("New " + std::to_string(i));
        // Every fourth new player never scores, which leaves ten that must not appear in any rank
        // or page.
        if (i % 4 != 0) submit(id, static_cast<std::int64_t>(random() % 45) * 10);
    }
    checkAgainstRecomputation("after uploads");

    // Merges: the owner of a social id takes another profile's bests.
    for (int i = 0; i < 30; ++i) {
        // Pairs are neighbours, 0 with 1, 2 with 3, up to 58 with 59, so no profile takes part in
        // two merges.
        const std::string& owner = ids[static_cast<std::size_t>(2 * i)];
        const std::string& other = ids[static_cast<std::size_t>(2 * i + 1)];
        merge(owner, other, "social-" + std::to_string(i));
    }
    checkAgainstRecomputation("after merges");

    // Without a score, or in a game without scores, there is no rank.
    std::string error;
    // Starts at -1 so that the 0 expected below has to be written by the store.
    std::int64_t rank = -1;
    ASSERT_TRUE(store->rankOf(kGame, "no-such-player", &rank, &error)) << error;
    EXPECT_EQ(rank, 0);
    ASSERT_TRUE(store->rankOf(kOtherGame, ids[0], &rank, &error)) << error;
    EXPECT_EQ(rank, 0);
    std::vector<ServiceStore::Row> rows;
    ASSERT_TRUE(store->leaderboard(kOtherGame, 0, 8, &rows, &error)) << error;
    EXPECT_TRUE(rows.empty());
}

TEST_P(ServiceStoreTest, RanksAndPagesAgreeWhenManyPlayersShareEachScore) {
    std::mt19937 random(99);
    // Only four distinct scores for 3000 players, about 750 on each, so nearly every rank is
    // decided by the order of reaching.
    bulk(3000, random, 4);
    std::vector<std::string> ids;
    for (const auto& [id, e] : players) ids.push_back(id);
    for (int i = 0; i < 200; ++i) submit(ids[random() % ids.size()], static_cast<std::int64_t>(random() % 5) * 10);
    // Pairs the first ten ids with the last ten, so no profile is merged twice.
    for (int i = 0; i < 10; ++i) merge(ids[static_cast<std::size_t>(i)], ids[ids.size() - 1 - static_cast<std::size_t>(i)], "tie-" + std::to_string(i));
    checkAgainstRecomputation("with heavy ties");
}

TEST_P(ServiceStoreTest, TheTopAndTheBottomOfALargerBoard) {
    std::mt19937 random(7);
    bulk(6000, random, 5000);
    const std::vector<Expected> order = expectedOrder();
    std::string error;
    // Checks only the ends and the middle, which keeps a board of 6000 affordable where the full
    // recomputation would ask for every rank.
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, order.size() / 2, order.size() - 2, order.size() - 1}) {
        std::int64_t rank = 0;
        ASSERT_TRUE(store->rankOf(kGame, order[i].id, &rank, &error)) << error;
        EXPECT_EQ(rank, static_cast<std::int64_t>(i + 1));
    }
    std::vector<ServiceStore::Row> rows;
    // Offset 5997 of 6000 with a limit of 8 must give a short page of three rows.
    ASSERT_TRUE(store->leaderboard(kGame, static_cast<std::int64_t>(order.size()) - 3, 8, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().userId, order.back().id);
}

TEST_P(ServiceStoreTest, AWalkBySeqListsEveryBestOnceInTheOrderTheyWereReached) {
    std::mt19937 random(11);
    bulk(50, random, 3);
    const std::string a = newPlayer("A"), b = newPlayer("B");
    submit(a, 500);
    submit(b, 10);
    std::int64_t best = 0;
    std::string error;
    // Sent past the model, which knows only kGame. It gives the same player a second entry and
    // shows that seq runs across games.
    ASSERT_TRUE(store->submitScore(kOtherGame, a, 3, &best, &error)) << error;
    submit(b, 5);  // lower: no new entry, the old seq stays

    std::vector<ServiceStore::ScoreEntry> all;
    std::int64_t after = 0;
    // The guard ends the loop if a store keeps returning the same batch. A correct walk needs
    // eight batches, seven of 7 and one of 4, and then an empty one.
    for (int guard = 0; guard < 100; ++guard) {
        std::vector<ServiceStore::ScoreEntry> batch;
        ASSERT_TRUE(store->scanScores(after, 7, &batch, &error)) << error;
        if (batch.empty()) break;
        EXPECT_LE(batch.size(), 7u);
        all.insert(all.end(), batch.begin(), batch.end());
        // The last seq is the next starting point and is itself excluded; including it would
        // repeat an entry at each batch border.
        after = batch.back().seq;
    }
    // 50 loaded players, one best each for a and b in kGame, and a's best in the other game make
    // 53.
    ASSERT_EQ(all.size(), 53u);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].seq, all[i].seq);
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& e : all) seen.emplace(e.gameId, e.userId);
    EXPECT_EQ(seen.size(), 53u);
    // The bulk load keeps its list's order, and later bests come after it.
    EXPECT_EQ(all[0].userId, "bulk0");
    EXPECT_EQ(all[49].userId, "bulk49");
    EXPECT_EQ(all[50].userId, a);
    EXPECT_EQ(all[50].best, 500);
    EXPECT_EQ(all[52].gameId, kOtherGame);

    std::vector<ServiceStore::ScoreEntry> mine;
    ASSERT_TRUE(store->scoresOf(a, &mine, &error)) << error;
    ASSERT_EQ(mine.size(), 2u);
    // scoresOf is not held to any order, so the entries are sorted before they are compared by
    // position.
    std::sort(mine.begin(), mine.end(), [](const auto& x, const auto& y) { return x.gameId < y.gameId; });
    EXPECT_EQ(mine[0].gameId, kGame);
    EXPECT_EQ(mine[0].best, 500);
    EXPECT_EQ(mine[1].gameId, kOtherGame);
    EXPECT_EQ(mine[1].best, 3);
    // mine still holds two entries here, so the store must clear the output and not just leave it
    // alone.
    ASSERT_TRUE(store->scoresOf("no-such-player", &mine, &error)) << error;
    EXPECT_TRUE(mine.empty());
}

TEST_P(ServiceStoreTest, AMergeMovesTheHigherBestWithTheSeqItWasReachedAt) {
    const std::string owner = newPlayer("Owner"), other = newPlayer("Other"), rival = newPlayer("Rival");
    submit(owner, 100);
    submit(rival, 300);
    submit(other, 300);  // reached after the rival's 300
    std::string error, newId;
    ServiceStore::SocialLink link;
    ServiceStore::ProfileUpdate claim;
    claim.socialId = "fb-1";
    ASSERT_TRUE(store->updateProfile(owner, claim, true, &link, &newId, &error)) << error;
    EXPECT_EQ(link, ServiceStore::SocialLink::Linked);
    ServiceStore::ProfileUpdate join;
    join.socialId = "fb-1";
    // A merge also applies the fields sent with it, and they land on the owner: its name on the
    // board becomes this one.
    join.fields = {{"userName", "Owner Too"}};
    ASSERT_TRUE(store->updateProfile(other, join, true, &link, &newId, &error)) << error;
    EXPECT_EQ(link, ServiceStore::SocialLink::Merged);
    EXPECT_EQ(newId, owner);

    std::vector<ServiceStore::Row> rows;
    ASSERT_TRUE(store->leaderboard(kGame, 0, 8, &rows, &error)) << error;
    ASSERT_EQ(rows.size(), 2u);
    // The owner's 100 gives way to the 300 it takes over. The rival reached 300 first and so stays
    // ahead.
    EXPECT_EQ(rows[0].userId, rival);
    EXPECT_EQ(rows[1].userId, owner);
    EXPECT_EQ(rows[1].name, "Owner Too");
    EXPECT_EQ(rows[1].score, 300);
    std::vector<ServiceStore::ScoreEntry> moved;
    ASSERT_TRUE(store->scoresOf(other, &moved, &error)) << error;
    EXPECT_TRUE(moved.empty());

    // Without merging, the id stays where it is and the update applies here.
    const std::string third = newPlayer("Third");
    // newId still holds the owner from the merge above, so the store has to empty it when nothing
    // is merged.
    ASSERT_TRUE(store->updateProfile(third, claim, false, &link, &newId, &error)) << error;
    EXPECT_EQ(link, ServiceStore::SocialLink::TakenByOther);
    EXPECT_TRUE(newId.empty());
}

TEST_P(ServiceStoreTest, NamesComeInTheOrderAskedAndUnknownIdsAreEmpty) {
    // Accented text, an emoji and a quote with SQL after it must come back unchanged, as plain
    // data.
    const std::string a = newPlayer("Zoë 🎯"), b = newPlayer("Robert'); DROP TABLE users;--");
    std::vector<std::string> names;
    std::string error;
    // The answer has one name per id asked, by position: the repeated b is answered twice and the
    // unknown id keeps its place as an empty string.
    ASSERT_TRUE(store->userNames({b, "nobody", a, b}, &names, &error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"Robert'); DROP TABLE users;--", "", "Zoë 🎯",
                                               "Robert'); DROP TABLE users;--"}));
    ASSERT_TRUE(store->userNames({}, &names, &error)) << error;
    EXPECT_TRUE(names.empty());
    ServiceStore::User user;
    ASSERT_TRUE(store->findUser(a, &user, &error)) << error;
    EXPECT_EQ(user.userName, "Zoë 🎯");
    // Tells the two kinds of false apart: no such user clears the error, while a failure leaves a
    // reason in it. The preset text shows that the store does the clearing.
    error = "untouched";
    EXPECT_FALSE(store->findUser("nobody", &user, &error));
    EXPECT_EQ(error, "") << "an unknown id is not a failure";
}

TEST_P(ServiceStoreTest, SessionsEndAtTheirExpiryAndTheSoonestToEndMakeRoom) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    std::string error, who;
    ASSERT_TRUE(store->openSession("gone", "p0", now - 1, 10, &error)) << error;
    ASSERT_TRUE(store->findSession("gone", &who, &error)) << error;
    EXPECT_EQ(who, "") << "an expired session still answers";
    // Each session here ends after the one before: the first ones opened end
    // soonest and make room.
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(store->openSession("h" + std::to_string(i), "p" + std::to_string(i), now + 1000 + i, 3, &error))
            << error;
    // With room for three, opening h4 pushes out h1 and h5 pushes out h2. The expired session must
    // not be counted either.
    EXPECT_EQ(store->sessionCount(), 3u);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(store->findSession("h" + std::to_string(i), &who, &error)) << error;
        // A session that is not found is still a successful call; only the empty user id tells.
        EXPECT_EQ(who, i >= 3 ? "p" + std::to_string(i) : std::string()) << i;
    }
    // The same hash again replaces the session.
    ASSERT_TRUE(store->openSession("h3", "p9", now + 5000, 3, &error)) << error;
    ASSERT_TRUE(store->findSession("h3", &who, &error)) << error;
    EXPECT_EQ(who, "p9");
    EXPECT_EQ(store->sessionCount(), 3u);
}

TEST_P(ServiceStoreTest, ABulkLoadWithAnIdTakenIsRefusedWholeAndNamesTheId) {
    std::mt19937 random(3);
    bulk(10, random, 5);
    // The free id comes first, so a store that writes row by row has already taken it when it
    // meets the clash and must undo it. The direct call keeps the refused batch out of the model.
    std::vector<ServiceStore::BulkPlayer> again = {{"fresh1", "Fresh", 5}, {"bulk3", "Twice", 7}};
    std::string error;
    EXPECT_FALSE(store->bulkLoad(kGame, again, &error));
    EXPECT_NE(error.find("bulk3"), std::string::npos) << error;
    ServiceStore::User user;
    EXPECT_FALSE(store->findUser("fresh1", &user, &error)) << "half of a refused batch was kept";
    std::vector<ServiceStore::Row> rows;
    ASSERT_TRUE(store->leaderboard(kGame, 0, 100, &rows, &error)) << error;
    EXPECT_EQ(rows.size(), 10u);
}

TEST_P(ServiceStoreTest, UploadsAndReadsFromManyThreadsLoseNothing) {
    constexpr int kWriters = 8, kReaders = 4, kEach = 40;
    // Players are created before any thread starts, because newPlayer changes the unsynchronised
    // players map. The threads then use the store alone.
    std::vector<std::vector<std::string>> ids(kWriters);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < 3; ++i) ids[w].push_back(newPlayer("W" + std::to_string(w) + "-" + std::to_string(i)));
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int k = 1; k <= kEach; ++k) {
                std::int64_t best = 0;
                std::string error;
                const std::string& id = ids[w][static_cast<std::size_t>(k) % 3];
                // Each player belongs to one writer and its scores only rise, so the best returned
                // must equal the score just sent, whatever the other threads do.
                if (!store->submitScore(kGame, id, k * 10 + w, &best, &error) || best != k * 10 + w) ++failures;
            }
        });
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&, r] {
            // Readers check only that the calls succeed, since ranks and rows change while writers
            // run.
            while (writing) {
                std::vector<ServiceStore::Row> rows;
                std::int64_t rank = 0;
                std::string error, who;
                if (!store->leaderboard(kGame, r, 8, &rows, &error) || !store->rankOf(kGame, ids[0][0], &rank, &error) ||
                    !store->findSession("none", &who, &error))
                    ++failures;
            }
        });
    for (int w = 0; w < kWriters; ++w) threads[static_cast<std::size_t>(w)].join();
    // Must come after the writers are joined, so that reads overlap all the writing, and before
    // the readers are joined, or their loop would never end.
    writing = false;
    for (std::size_t t = kWriters; t < threads.size(); ++t) threads[t].join();
    EXPECT_EQ(failures.load(), 0);
    // Each player's best is the highest it sent.
    std::string error;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < 3; ++i) {
            // The last k up to 40 with remainder i decides: 39, 40 and 38 for i = 0, 1 and 2.
            // Writer 2 therefore expects 392, 402 and 382.
            int top = 0;
            for (int k = 1; k <= kEach; ++k)
                if (k % 3 == i) top = k * 10 + w;
            std::vector<ServiceStore::ScoreEntry> mine;
            ASSERT_TRUE(store->scoresOf(ids[w][static_cast<std::size_t>(i)], &mine, &error)) << error;
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].best, top);
        }
}

TEST_P(ServiceStoreTest, OnceClosedEveryCallFailsWithAReason) {
    std::string error;
    EXPECT_TRUE(store->check(&error)) << error;
    store->close();
    EXPECT_FALSE(store->check(&error));
    EXPECT_FALSE(error.empty());
    std::int64_t best = 0;
    // Cleared so that the reason checked next must come from this call and not from the one
    // before.
    error.clear();
    EXPECT_FALSE(store->submitScore(kGame, "x", 1, &best, &error));
    EXPECT_FALSE(error.empty());
    std::vector<ServiceStore::Row> rows;
    error.clear();
    EXPECT_FALSE(store->leaderboard(kGame, 0, 8, &rows, &error));
    EXPECT_FALSE(error.empty());
    std::string who;
    EXPECT_FALSE(store->findSession("h", &who, &error));
    // This call has no way to report an error, so a closed store answers zero.
    EXPECT_EQ(store->sessionCount(), 0u);
}

TEST_P(ServiceStoreTest, ItsLocationNamesItWithoutAPassword) {
    const std::string where = store->location();
    EXPECT_FALSE(where.empty());
    // A search for an empty string always matches at position 0, so a store kind without a secret
    // has to be left out.
    if (!GetParam().secret.empty()) {
        EXPECT_EQ(where.find(GetParam().secret), std::string::npos) << where;
    }
}

// Runs every test above once for each store kind, so a new kind added to storeKinds() is held to
// all of these rules.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceStoreTest, ::testing::ValuesIn(storeKinds()), storeKindName);

}  // namespace
}  // namespace zk::server::testing
