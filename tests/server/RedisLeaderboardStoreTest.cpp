// The Redis leaderboard index beside a store that stays the truth: the same
// pages and ranks as the truth, rebuilt when lost, and no acknowledged score
// depending on Redis.
#include "server/redis/RedisLeaderboardStore.h"
#include "server/service/ServiceStore.h"
#include "tests/server/RedisServer.h"
#include "tests/server/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zk::server::testing {
namespace {

// Starts a private redis-server for each test, puts a RedisLeaderboardStore in front of a SQLite
// store, and checks that what the index answers agrees with what the SQLite store holds. Most
// tests send HTTP requests through players of a ReferenceService, while the lost-answer test calls
// the store directly. Redis is flushed or killed between requests to show that the index can be
// rebuilt and that scores do not wait for it. The wrapped store has to be opened first, because
// its ownership moves into the index store, which in turn moves into the service. The address test
// at the end uses neither the fixture nor a server.
class RedisIndexTest : public ::testing::Test {
protected:
    // The constructor of redis has already tried to start the server; a fatal failure here keeps
    // the test body from running.
    void SetUp() override { ASSERT_TRUE(redis.running()); }

    // The service on the SQLite file of this test, its leaderboard indexed in Redis.
    void startIndexed(ServiceOptions serviceOptions = {}) {
        std::string why;
        auto truth = openServiceStore(dir.file("service.db"), &why);
        ASSERT_TRUE(truth) << why;
        RedisLeaderboardStore::Options options;
        // Log lines are collected in the fixture so that a test can look for the message of a
        // rebuild.
        options.log = [this](const std::string& line) { lines.push_back(line); };
        auto store = RedisLeaderboardStore::open(std::move(truth), redis.url(), options, &why);
        ASSERT_TRUE(store) << why;
        // The raw pointer has to be taken before the move below, which leaves store null. It is
        // replaced each time startIndexed runs, so a restarted service is inspected through its
        // own index.
        index = store.get();
        ASSERT_FALSE(service.start(std::move(store), serviceOptions).empty()) << service.lastError();
    }
    // The same file served without the index: the truth's own answers.
    // (a second service on the same file, beside the indexed one).
    std::string truthPage(int offset, int limit, const std::string& cookie) {
        ReferenceService plain;
        EXPECT_FALSE(plain.start(dir.file("service.db")).empty()) << plain.lastError();
        Player p(plain.port());
        // The cookie was issued by the indexed service and works here because sessions are kept in
        // the database file both services open. With it the answer carries the same player's rank,
        // so whole bodies can be compared.
        p.cookie = cookie;
        return p.page(offset, limit).body;
    }

    // redis and dir are declared ahead of service, so the service is destroyed while its server
    // and its folder still exist.
    RedisServer redis;
    TempDir dir{"zk-redis-index"};
    ReferenceService service;
    RedisLeaderboardStore* index = nullptr;
    std::vector<std::string> lines;
};

TEST_F(RedisIndexTest, PagesAndRanksAreTheTruthsByteForByteWithEqualScoresInTheOrderReached) {
    startIndexed();
    // Equal scores on purpose: the one reached first stands higher.
    const int scores[] = {40, 70, 40, 90, 70, 40, 10, 90, 55};
    std::vector<std::unique_ptr<Player>> players;
    for (int s : scores) {
        players.push_back(std::make_unique<Player>(service.port()));
        players.back()->signUp();
        ASSERT_EQ(players.back()->score(s).status, 200);
    }
    // A later raise moves a player behind those who reached that score before.
    ASSERT_EQ(players[0]->score(70).status, 200);
    // Without this check the pages below might be answered from the truth, and the comparison
    // would say nothing about the index.
    ASSERT_TRUE(index->indexReady());
    // The order is now players 3, 7 (90), 1, 4, 0 (70), 8 (55), 2, 5 (40) and 6 (10). Offset 3
    // with limit 4 gives players 4, 0, 8 and 2, so that page cuts through both the 70 and the 40
    // tie; offset 8 leaves the last row alone and offset 100 lies past the end.
    for (std::size_t who : {0u, 3u, 6u, 8u}) {
        for (auto [offset, limit] : {std::pair{0, 8}, std::pair{3, 4}, std::pair{8, 8}, std::pair{100, 8}}) {
            std::string indexed = players[who]->page(offset, limit).body;
            EXPECT_EQ(indexed, truthPage(offset, limit, players[who]->cookie))
                << "player " << who << " offset " << offset << " limit " << limit;
        }
    }
    Reply top = players[3]->page(0, 3);
    // The rank belongs to the asking player and not to the page: below, player 0 is fifth although
    // the page holds one row.
    EXPECT_EQ(rankOf(top), 1);
    EXPECT_EQ(rankOf(players[0]->page(0, 1)), 5);  // behind 90, 90, 70 reached earlier, and 70 of player 4
}

TEST_F(RedisIndexTest, ADroppedIndexIsRebuiltFromTheTruthAtStart) {
    startIndexed();
    std::vector<std::unique_ptr<Player>> players;
    // The two scores of 50 make the rebuild prove that it restores the order of ties too: player 1
    // reached 50 before player 3 and must stay second.
    for (int s : {5, 50, 500, 50}) {
        players.push_back(std::make_unique<Player>(service.port()));
        players.back()->signUp();
        ASSERT_EQ(players.back()->score(s).status, 200);
    }
    std::string before = players[1]->page(0, 8).body;
    ServiceOptions samePort;
    // The players keep the port they were built with, so the second service must listen on the
    // same one for players[1] to reach it.
    samePort.port = service.port();
    service.stop();
    // The flush happens while no service runs, so the next start finds Redis empty.
    ASSERT_EQ(redis.command("FLUSHALL"), "+OK");
    // Cleared so that the message found below can only come from the second start.
    lines.clear();
    startIndexed(samePort);
    EXPECT_TRUE(index->indexReady());
    EXPECT_EQ(players[1]->page(0, 8).body, before);
    bool said = false;
    for (const auto& l : lines) said = said || l.find("rebuilt with 4 best scores") != std::string::npos;
    EXPECT_TRUE(said) << "the rebuild is logged";
}

TEST_F(RedisIndexTest, WithRedisDownScoresAreStillAcknowledgedAndReadsComeFromTheTruthThenTheIndexIsWholeAgain) {
    startIndexed();
    Player a(service.port()), b(service.port());
    a.signUp();
    b.signUp();
    ASSERT_EQ(a.score(30).status, 200);

    // The process is killed and keeps nothing on disk, so everything in the index is lost, not
    // just out of reach.
    redis.stop();
    Reply up = b.score(80);
    ASSERT_EQ(up.status, 200) << "the truth has it: " << up.body;
    Reply page = a.page(0, 8);
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(rows(page).size(), 2u);
    // The 80 that arrived during the outage already counts: player a with 30 is second.
    EXPECT_EQ(rankOf(page), 2);

    // Redis comes back empty (no persistence): the index is rebuilt and takes the score it missed.
    ASSERT_TRUE(redis.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the pause after a failure
    // Every round sends a page request as well as sleeping, so the store has traffic during which
    // it can find Redis again. The wait ends after 100 rounds, at least two seconds.
    for (int i = 0; i < 100 && !index->indexReady(); ++i) {
        a.page(0, 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(index->indexReady());
    // ZCARD counts the members of the sorted set and Redis writes an integer reply with a leading
    // colon, so ":2" means that the score sent during the outage is in too. The key is spelled out
    // here and must follow the store's naming.
    EXPECT_EQ(redis.command("ZCARD zk:lb:{" + kGame + "}:z"), ":2");
    EXPECT_EQ(a.page(0, 8).body, truthPage(0, 8, a.cookie));
}

TEST_F(RedisIndexTest, AMergedProfileTakesItsScoresAlongInTheIndex) {
    ServiceOptions merging;
    merging.mergeOnSocialId = true;
    std::string why;
    auto truth = openServiceStore(dir.file("service.db"), &why);
    ASSERT_TRUE(truth) << why;
    auto store = RedisLeaderboardStore::open(std::move(truth), redis.url(), {}, &why);
    ASSERT_TRUE(store) << why;
    ASSERT_FALSE(service.start(std::move(store), merging).empty());

    Player owner(service.port()), other(service.port());
    owner.signUp();
    other.signUp();
    // The owner links the social id but has no score, so the 99 seen later can only have come from
    // the other profile.
    ASSERT_EQ(owner.post("/apps/user", form({{"gameId", kGame}, {"fb_id", "fb-1"}})).status, 200);
    ASSERT_EQ(other.score(99).status, 200);
    Reply merged = other.post("/apps/user", form({{"gameId", kGame}, {"fb_id", "fb-1"}}));
    ASSERT_EQ(merged.status, 200) << merged.body;
    ASSERT_EQ(merged.text("newUserId"), owner.id);
    owner.login();
    Reply page = owner.page(0, 8);
    // One row shows that the score moved; a copy would leave the other profile on the board as
    // well.
    EXPECT_EQ(rows(page).size(), 1u) << page.body;
    EXPECT_EQ(rankOf(page), 1);
    // The hash must have no field left for the merged profile, or the index would still know a
    // player that the truth has dropped.
    EXPECT_EQ(redis.command("HEXISTS zk:lb:{" + kGame + "}:m " + other.id), ":0");
}

// A truth that stores a score and then loses the answer, as a database does
// when it goes away between the commit and the reply.
class AnswerLostStore final : public ServiceStore {
public:
    explicit AnswerLostStore(std::unique_ptr<ServiceStore> inner) : _in(std::move(inner)) {}
    // Arms a single failure: the next score that the inner store accepts clears it again, while a
    // score the inner store refuses leaves it set.
    bool loseNextAnswer = false;

    std::string location() const override { return _in->location(); }
    void close() override { _in->close(); }
    bool check(std::string* e) override { return _in->check(e); }
    bool createUser(const std::string& g, const std::string& p, const std::string& r, const std::string& pub, User* u,
                    std::string* e) override {
        return _in->createUser(g, p, r, pub, u, e);
    }
    bool findUser(const std::string& id, User* u, std::string* e) override { return _in->findUser(id, u, e); }
    bool updatePushIds(const std::string& id, const std::string& p, const std::string& r, std::string* e) override {
        return _in->updatePushIds(id, p, r, e);
    }
    bool updateProfile(const std::string& id, const ProfileUpdate& u, bool m, SocialLink* l, std::string* n,
                       std::string* e) override {
        return _in->updateProfile(id, u, m, l, n, e);
    }
    bool submitScore(const std::string& g, const std::string& u, std::int64_t s, std::int64_t* best,
                     std::string* e) override {
        // The inner store runs first, so the score is stored and best is filled in before the
        // failure is reported. Returning early would imitate a score that was never stored, which
        // is another case.
        bool ok = _in->submitScore(g, u, s, best, e);
        if (ok && loseNextAnswer) {
            loseNextAnswer = false;
            *e = "server closed the connection unexpectedly";
            return false;
        }
        return ok;
    }
    bool leaderboard(const std::string& g, std::int64_t o, std::int64_t l, std::vector<Row>* r, std::string* e) override {
        return _in->leaderboard(g, o, l, r, e);
    }
    bool rankOf(const std::string& g, const std::string& u, std::int64_t* r, std::string* e) override {
        return _in->rankOf(g, u, r, e);
    }
    bool scoresOf(const std::string& u, std::vector<ScoreEntry>* r, std::string* e) override { return _in->scoresOf(u, r, e); }
    bool scanScores(std::int64_t a, std::size_t l, std::vector<ScoreEntry>* r, std::string* e) override {
        return _in->scanScores(a, l, r, e);
    }
    bool userNames(const std::vector<std::string>& i, std::vector<std::string>* n, std::string* e) override {
        return _in->userNames(i, n, e);
    }
    bool openSession(const std::string& t, const std::string& u, std::int64_t x, std::size_t c, std::string* e) override {
        return _in->openSession(t, u, x, c, e);
    }
    bool findSession(const std::string& t, std::string* u, std::string* e) override { return _in->findSession(t, u, e); }
    std::size_t sessionCount() override { return _in->sessionCount(); }
    bool bulkLoad(const std::string& g, const std::vector<BulkPlayer>& p, std::string* e) override {
        return _in->bulkLoad(g, p, e);
    }

private:
    std::unique_ptr<ServiceStore> _in;
};

TEST_F(RedisIndexTest, AScoreStoredWhoseAnswerWasLostStillReachesTheIndex) {
    std::string why;
    auto sqlite = openServiceStore(dir.file("service.db"), &why);
    ASSERT_TRUE(sqlite) << why;
    auto lossy = std::make_unique<AnswerLostStore>(std::move(sqlite));
    // Kept to arm the failure later; the object itself belongs to the index store after the move.
    AnswerLostStore* truth = lossy.get();
    auto store = RedisLeaderboardStore::open(std::move(lossy), redis.url(), {}, &why);
    ASSERT_TRUE(store) << why;
    ServiceStore::User a, b;
    ASSERT_TRUE(store->createUser(kGame, "", "", "tolvex", &a, &why)) << why;
    ASSERT_TRUE(store->createUser(kGame, "", "", "tolvex", &b, &why)) << why;
    std::int64_t best = 0;
    ASSERT_TRUE(store->submitScore(kGame, a.id, 10, &best, &why)) << why;
    // Player b leads with 20 against 10, so the index can only put a first if it learns of the 50.
    ASSERT_TRUE(store->submitScore(kGame, b.id, 20, &best, &why)) << why;

    // The raise is stored, but the caller only hears of a failure.
    truth->loseNextAnswer = true;
    EXPECT_FALSE(store->submitScore(kGame, a.id, 50, &best, &why));
    // A lower score later is acknowledged with the stored best: the index must agree with it.
    ASSERT_TRUE(store->submitScore(kGame, a.id, 5, &best, &why)) << why;
    EXPECT_EQ(best, 50);
    std::int64_t rank = 0;
    ASSERT_TRUE(store->rankOf(kGame, a.id, &rank, &why)) << why;
    EXPECT_EQ(rank, 1);
    std::vector<ServiceStore::Row> rows;
    ASSERT_TRUE(store->leaderboard(kGame, 0, 8, &rows, &why)) << why;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].score, 50);
    EXPECT_TRUE(store->indexReady());
    store->close();
}

TEST(RedisAddress, ParsesWhatTheOptionTakesAndNeverShowsThePassword) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        int db;
    };
    // A missing port means 6379 and a missing path database 0. Port 0, port 99999, a database that
    // is no number and another scheme are refused. Two refused addresses carry the password, so
    // the error text is tested for it as well.
    const Case cases[] = {
        {"redis://127.0.0.1:6380", true, "127.0.0.1", 6380, 0},
        {"redis://localhost", true, "localhost", 6379, 0},
        {"redis://:s3cret@10.0.0.2:7000/3", true, "10.0.0.2", 7000, 3},
        {"redis://user:s3cret@h", true, "h", 6379, 0},
        {"http://127.0.0.1:6379", false, "", 0, 0},
        {"redis://h:0", false, "", 0, 0},
        {"redis://:s3cret@h:99999", false, "", 0, 0},
        {"redis://:s3cret@h/x", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        RedisAddress a;
        std::string why;
        bool ok = parseRedisAddress(c.url, &a, &why);
        EXPECT_EQ(ok, c.ok) << c.url;
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
        // A refused address has no host, port or database to compare; the blanks in those rows are
        // fillers.
        if (!ok) continue;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.db, c.db) << c.url;
        EXPECT_EQ(a.display().find("s3cret"), std::string::npos) << a.display();
    }
}

}  // namespace
}  // namespace zk::server::testing
