/*
 * Drives the leaderboard service over HTTP and checks status codes, JSON replies, cookies and what
 * remains stored after a restart. The ServiceTest cases run once for every store kind, so each
 * kind has to meet the same expectations, in one test down to the exact bytes. Their fixture
 * supplies a running service and its port, and Player objects carry an id and a session cookie
 * from one request to the next. Tests that need other options stop the service, start it again and
 * only then create their players. The plain tests at the end build their own ReferenceService on a
 * file to check start failures, ports and the log.
 */
#include "ServiceTestSupport.h"

#include <thread>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <mutex>
#include <iterator>
#include <regex>
#include <set>

namespace zk::server::testing {
namespace {

TEST_P(ServiceTest, StartAnswersOnTheLoopbackPortItReports) {
    EXPECT_GT(port, 0);
    EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_TRUE(service.isRunning());
    Player p(port);
    EXPECT_EQ(p.page(0, 8).status, 200);
}

TEST_P(ServiceTest, AnonymousProfilesGetDistinctUnguessableIdsAndANameEach) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        Player p(port);
        // Posts the profile request directly because signUp also logs in, which would hide whether
        // creating a profile sets a cookie by itself.
        Reply r = p.post("/apps/" + kGame + "/user", form({{"gameId", kGame}, {"pushId", ""}, {"pushRegId", ""},
                                                           {"publisherId", "tolvex"}}));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.text("status"), "success");
        // Exactly 24 lowercase hexadecimal digits; a longer or upper-case id fails, since
        // regex_match has to cover the whole text.
        EXPECT_TRUE(std::regex_match(r.text("userId"), std::regex("[0-9a-f]{24}"))) << r.text("userId");
        EXPECT_FALSE(r.text("userName").empty());
        EXPECT_TRUE(r.setCookie.empty()) << "only a login opens a session";
        ids.insert(r.text("userId"));
    }
    EXPECT_EQ(ids.size(), 20u);
}

TEST_P(ServiceTest, LoginSetsAnHttpOnlySessionCookieForTheWholeSite) {
    Player p(port);
    p.signUp();
    Reply r = p.login();
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.text("status"), "success");
    // rfind with position 0 can only match at the start, so this says that the header begins with
    // the cookie's name and an equals sign.
    EXPECT_EQ(r.setCookie.rfind(std::string(ReferenceService::kSessionCookie) + "=", 0), 0u) << r.setCookie;
    EXPECT_NE(r.setCookie.find("; Path=/"), std::string::npos);
    EXPECT_NE(r.setCookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(r.setCookie.find("Max-Age="), std::string::npos);
}

TEST_P(ServiceTest, TheBestScoreIsKept) {
    Player p(port);
    p.signUp();
    struct Step {
        int sent;
        long best;
    };
    // The best never falls: 5 and 0 are accepted but answered with 10. The last step is the
    // largest signed 32-bit value, the highest score the service takes.
    for (Step s : {Step{10, 10}, Step{5, 10}, Step{10, 10}, Step{0, 10}, Step{2147483647, 2147483647}}) {
        Reply r = p.score(s.sent);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.text("status"), "success");
        EXPECT_EQ(r.json["best"].GetInt64(), s.best) << "after sending " << s.sent;
    }
    Reply board = p.page(0, 8);
    ASSERT_EQ(rows(board).size(), 1u);
    // The board sends scores as JSON strings, whereas the reply to a score gives the best as a
    // number.
    EXPECT_EQ(rows(board)[0].second, "2147483647");
    EXPECT_EQ(rankOf(board), 1);
}

TEST_P(ServiceTest, LeaderboardPagesAreOrderedAndTheRankMatchesTheRowNumber) {
    // Scores with ties: equal scores rank in the order they were reached.
    const std::vector<std::pair<std::string, int>> players = {
        {"ann", 50}, {"bob", 70}, {"cyd", 50}, {"dee", 90}, {"eve", 10}, {"fay", 70}, {"gus", 50}, {"hal", 30},
        {"ivy", 60}, {"jon", 20},
    };
    std::vector<Player> conns;
    for (const auto& [name, score] : players) {
        // The players are reached through back() each time, because growing the vector may move
        // those already in it.
        conns.emplace_back(port);
        conns.back().signUp();
        ASSERT_EQ(conns.back().rename(name).status, 200);
        ASSERT_EQ(conns.back().score(score).status, 200);
    }
    // Ties follow the order of sending: bob before fay at 70, then ann, cyd and gus at 50. A
    // change to the players above has to be carried over here by hand.
    const std::vector<std::string> order = {"dee", "bob", "fay", "ivy", "ann", "cyd", "gus", "hal", "jon", "eve"};

    struct Page {
        int offset, limit;
        std::size_t first, count;
    };
    // The last two numbers say where the page begins in order and how many rows it has. Offset 4
    // with limit 4 gives ann, cyd, gus and hal; offset 8 has only jon and eve left; offset 12 is
    // past the end and gives an empty page, not an error.
    for (Page pg : {Page{0, 4, 0, 4}, Page{4, 4, 4, 4}, Page{8, 4, 8, 2}, Page{12, 4, 0, 0}, Page{0, 100, 0, 10},
                    Page{9, 1, 9, 1}}) {
        Reply r = conns[0].page(pg.offset, pg.limit);
        ASSERT_EQ(r.status, 200) << r.body;
        auto got = rows(r);
        ASSERT_EQ(got.size(), pg.count) << "offset " << pg.offset;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].first, order[pg.first + i]);
    }
    // Every player's own rank is the row that shows them.
    for (std::size_t i = 0; i < players.size(); ++i) {
        long rank = rankOf(conns[i].page(0, 1));
        auto at = std::find(order.begin(), order.end(), players[i].first) - order.begin();
        // The position found counts from 0 and ranks count from 1: ann stands at index 4 and has
        // rank 5.
        EXPECT_EQ(rank, at + 1) << players[i].first;
    }
    // A later equal score does not overtake; a higher one does.
    Player late(port);
    late.signUp();
    late.score(70);
    // Behind dee with 90 and behind bob and fay, who reached 70 earlier. With 91 the same player
    // passes dee as well.
    EXPECT_EQ(rankOf(late.page(0, 1)), 4);
    late.score(91);
    EXPECT_EQ(rankOf(late.page(0, 1)), 1);
}

TEST_P(ServiceTest, RankIsZeroWithoutASessionOrWithoutAScore) {
    Player scorer(port);
    scorer.signUp();
    scorer.score(5);
    Player anonymous(port);
    Reply r = anonymous.page(0, 8);
    ASSERT_EQ(r.status, 200);
    // Rank 0 stands for no rank. The board itself can be read without a session, so the scorer's
    // row is still there.
    EXPECT_EQ(rankOf(r), 0);
    EXPECT_EQ(rows(r).size(), 1u);
    // This player is logged in but never scored, the second way to get rank 0.
    Player fresh(port);
    fresh.signUp();
    EXPECT_EQ(rankOf(fresh.page(0, 8)), 0);
    // Missing paging parameters take defaults rather than failing.
    EXPECT_EQ(fresh.get("/apps/score/" + kGame).status, 200);
}

TEST_P(ServiceTest, ScoresAreKeptPerGame) {
    // Another id of 24 hexadecimal digits. The game needs no registration: its first score is
    // accepted and creates its board.
    const std::string other = "ffffffffffffffffffffffff";
    Player p(port);
    p.signUp();
    p.score(40);
    EXPECT_EQ(p.post("/apps/score/" + other, "score=3").status, 200);
    // The 3 sent to the other game later must not have replaced the 40 here, and the boards must
    // not mix their rows.
    EXPECT_EQ(rows(p.page(0, 8))[0].second, "40");
    Reply r = p.get("/apps/score/" + other + "?offset=0&limit=8");
    ASSERT_EQ(rows(r).size(), 1u);
    EXPECT_EQ(rows(r)[0].second, "3");
}

TEST_P(ServiceTest, BadRequestsAreRefusedWithAClearJsonErrorAndChangeNothing) {
    Player p(port);
    p.signUp();
    // The one stored score, which the end of the test compares against after all the refusals.
    ASSERT_EQ(p.score(77).status, 200);
    Player noSession(port);
    Player forged(port);
    // The cookie has the right name, but no login issued its token, so it must count the same as
    // no session.
    forged.cookie = std::string(ReferenceService::kSessionCookie) + "=" + std::string(64, 'a');

    struct Case {
        const char* what;
        Player* who;
        bool isGet;
        std::string path;
        std::string body;
        int status;
    };
    const std::string score = "/apps/score/" + kGame;
    // A field that is absent gives 400, while an empty or unknown userId gives 404. Limits are
    // tested one step outside: 2147483648 is one more than the largest score and 101 one more than
    // the largest page. In %C3%28 the first byte announces a two-byte character and the second
    // does not continue it. A name of 5000 bytes is refused as a value with 400, but a body of
    // 70000 bytes as a whole with 413.
    const std::vector<Case> cases = {
        {"login without userId", &noSession, false, "/apps/user/login", "gameId=" + kGame, 400},
        {"login with an empty userId", &noSession, false, "/apps/user/login", "userId=", 404},
        {"login of an unknown user", &noSession, false, "/apps/user/login", "userId=000000000000000000000000", 404},
        {"login with SQL in the id", &noSession, false, "/apps/user/login", form({{"userId", "' OR '1'='1"}}), 404},
        {"score without a session", &noSession, false, score, "score=5", 401},
        {"score with a forged session", &forged, false, score, "score=5", 401},
        {"profile update without a session", &noSession, false, "/apps/user", "userName=x", 401},
        {"score missing", &p, false, score, "", 400},
        {"score not a number", &p, false, score, "score=abc", 400},
        {"score negative", &p, false, score, "score=-1", 400},
        {"score beyond 32 bits", &p, false, score, "score=2147483648", 400},
        {"score in exponent form", &p, false, score, "score=1e3", 400},
        {"score with trailing text", &p, false, score, "score=12x", 400},
        {"score given twice", &p, false, score, "score=1&score=999", 400},
        {"game id too short", &p, false, "/apps/score/abc", "score=5", 400},
        {"game id not hexadecimal", &p, false, "/apps/score/zzzzzzzzzzzzzzzzzzzzzzzz", "score=5", 400},
        {"profile game id of another path", &p, false, "/apps/" + kGame + "/user",
         "gameId=ffffffffffffffffffffffff", 400},
        {"name not UTF-8", &p, false, "/apps/user", "userName=%C3%28", 400},
        {"name with a zero byte", &p, false, "/apps/user", "userName=a%00b", 400},
        {"name too long", &p, false, "/apps/user", "userName=" + std::string(5000, 'n'), 400},
        {"body too large", &p, false, "/apps/user", "userName=" + std::string(70000, 'n'), 413},
        {"limit zero", &p, true, score + "?offset=0&limit=0", "", 400},
        {"limit too large", &p, true, score + "?offset=0&limit=101", "", 400},
        {"limit not a number", &p, true, score + "?offset=0&limit=eight", "", 400},
        {"offset negative", &p, true, score + "?offset=-8&limit=8", "", 400},
        {"unknown path", &p, true, "/apps/nothing/here", "", 404},
    };
    for (const Case& c : cases) {
        Reply r = c.isGet ? c.who->get(c.path) : c.who->post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // Every refusal has the same shape, so a client can read the message whatever went wrong,
        // an unknown path included.
        EXPECT_EQ(r.text("status"), "error") << c.what;
        EXPECT_FALSE(r.text("message").empty()) << c.what;
    }
    // Nothing above changed the stored best score or added a row.
    Reply board = p.page(0, 8);
    ASSERT_EQ(rows(board).size(), 1u);
    // Neither value of the doubled score was taken; storing the 999 would show here.
    EXPECT_EQ(rows(board)[0].second, "77");
    EXPECT_EQ(rankOf(board), 1);
}

TEST_P(ServiceTest, FieldValuesAreStoredAsTextNeverAsSql) {
    // The names carry, in turn, a quote that would end an SQL string, the separators and escapes
    // of a form body, the characters JSON has to escape, and UTF-8 characters of two, three and
    // four bytes. Each must come back unchanged from form to store to JSON.
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE users;--",
        "a&b=c%d+e f",
        "\"quoted\" \\ back",
        "Zoë Ünal 名前 🎯",
    };
    std::vector<Player> conns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        conns.emplace_back(port);
        conns.back().signUp();
        ASSERT_EQ(conns.back().rename(names[i]).status, 200);
        // Falling scores of 100, 99, 98 and 97 put the rows in the order of names, so they can be
        // compared by index.
        ASSERT_EQ(conns.back().score(static_cast<int>(100 - i)).status, 200);
    }
    auto got = rows(conns[0].page(0, 10));
    ASSERT_EQ(got.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got[i].first, names[i]);
}

TEST_P(ServiceTest, ProfileUpdateLinksTheSocialIdOnceAndLeavesAnotherProfilesIdAlone) {
    Player first(port), second(port);
    first.signUp();
    second.signUp();
    first.score(300);
    second.score(20);
    Reply r = first.post("/apps/user", form({{"gameId", kGame}, {"userName", "First"}, {"fb_id", "fb-1"}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.text("status"), "success");
    // newUserId appears only when a merge hands the caller over to another profile; linking a free
    // id must not produce it.
    EXPECT_FALSE(r.json.HasMember("newUserId"));

    // The same social id from another profile: that profile is updated, the
    // link stays with the first, and no other profile's id is handed out.
    r = second.post("/apps/user", form({{"gameId", kGame}, {"userName", "Second"}, {"fb_id", "fb-1"}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_FALSE(r.json.HasMember("newUserId"));
    auto got = rows(first.page(0, 8));
    ASSERT_EQ(got.size(), 2u);
    // Two rows with their own scores show that nothing was merged: the 300 and the 20 stay apart.
    EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"First", "300"}));
    EXPECT_EQ(got[1], (std::pair<std::string, std::string>{"Second", "20"}));

    // Sending the link again from its own profile changes nothing else.
    r = first.post("/apps/user", form({{"fb_id", "fb-1"}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.json.HasMember("newUserId"));
    EXPECT_EQ(rows(first.page(0, 8))[0].first, "First");
}

TEST_P(ServiceTest, MergeOnSocialIdAnswersTheOwnersIdAndMovesTheBestScores) {
    // The fixture's service runs without merging, so it has to be restarted with the option. The
    // players come after that, because they take the port when they are built.
    service.stop();
    ServiceOptions options;
    options.mergeOnSocialId = true;
    startService(options);

    Player phone(port), tablet(port);
    phone.signUp();
    phone.score(120);
    ASSERT_EQ(phone.post("/apps/user", form({{"userName", "Ana"}, {"fb_id", "fb-9"}})).status, 200);
    tablet.signUp();
    tablet.score(400);
    // Two rows before the merge, so that the single row afterwards means something.
    ASSERT_EQ(rows(tablet.page(0, 8)).size(), 2u);

    Reply r = tablet.post("/apps/user", form({{"gameId", kGame}, {"userName", "Ana T"}, {"fb_id", "fb-9"}}));
    ASSERT_EQ(r.status, 200) << r.body;
    // The profile that linked the id first survives, and the tablet is told to go on as the phone.
    EXPECT_EQ(r.text("newUserId"), phone.id);

    // The client logs in with the new id; the better score came along.
    tablet.id = r.text("newUserId");
    // Changing the id alone does nothing for the session, which still belongs to the old profile;
    // the login opens one for the surviving profile.
    ASSERT_EQ(tablet.login().status, 200);
    Reply board = tablet.page(0, 8);
    auto got = rows(board);
    ASSERT_EQ(got.size(), 1u);
    // The better of 120 and 400 is kept, and the name is the one sent with the merging request.
    EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"Ana T", "400"}));
    EXPECT_EQ(rankOf(board), 1);
}

TEST_P(ServiceTest, ProfileUpdateSetsOnlyTheFieldsSentAndAcceptsTheGooglePlayForm) {
    Player p(port);
    p.signUp();
    ASSERT_EQ(p.rename("Kept").status, 200);
    // The Google Play form has no userName change here, and two keys of its own.
    Reply r = p.post("/apps/user", form({{"gameId", kGame}, {"firstName", "K"}, {"gp_id", "g1"},
                                          {"gp_token", "playgames_token"}}));
    ASSERT_EQ(r.status, 200) << r.body;
    // A score is needed before the name can be read back, since only players with a score have a
    // row.
    p.score(1);
    EXPECT_EQ(rows(p.page(0, 8))[0].first, "Kept");
}

TEST_P(ServiceTest, ProfilesAndScoresSurviveARestartOfTheService) {
    Player p(port);
    std::string id = p.signUp();
    p.rename("Persistent");
    p.score(64);
    service.stop();
    EXPECT_FALSE(service.isRunning());
    startService();

    Player again(port);
    // Only the id is carried over, so the login has to find the profile in the store that was
    // reopened.
    again.id = id;
    ASSERT_EQ(again.login().status, 200);
    Reply board = again.page(0, 8);
    ASSERT_EQ(rows(board).size(), 1u);
    EXPECT_EQ(rows(board)[0], (std::pair<std::string, std::string>{"Persistent", "64"}));
    EXPECT_EQ(rankOf(board), 1);
}

// Sessions live in the database: a restart keeps every player logged in
// until the session expires; the token itself is not stored.
TEST_P(ServiceTest, SessionsSurviveARestartAndEndAtTheirExpiry) {
    // The same player's cookie, on the port the restarted service answers.
    auto again = [this](const Player& before) {
        auto p = std::make_unique<Player>(port);
        p->id = before.id;
        p->cookie = before.cookie;
        return p;
    };
    Player first(port);
    first.signUp();
    ASSERT_FALSE(first.cookie.empty());
    service.stop();
    startService();
    EXPECT_EQ(again(first)->score(77).status, 200) << "the restart logged the player out";
    // The cookie is held as name=token, so the token is whatever follows the first equals sign.
    const std::string token = first.cookie.substr(first.cookie.find('=') + 1);
    {
        const std::string bytes = GetParam().contents(location);
        // The player's id must be found first; if the contents were empty or unreadable, the
        // search for the token would pass without proving anything.
        EXPECT_NE(bytes.find(first.id), std::string::npos) << "the store's contents were not read";
        EXPECT_EQ(bytes.find(token), std::string::npos) << "the session token is stored in the clear";
    }

    service.stop();
    // Expiry is kept in whole seconds, so a session lives its lifetime less
    // the part of the second it began in: start one just after a second turns.
    ServiceOptions brief;
    brief.sessionLifetime = std::chrono::seconds(2);
    startService(brief);
    const std::time_t began = std::time(nullptr);
    while (std::time(nullptr) == began) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Player second(port);
    second.signUp();
    EXPECT_EQ(second.score(5).status, 200);
    // More than the two seconds of lifetime, with a margin of over a second for the rounding to
    // whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    service.stop();
    startService(brief);
    EXPECT_EQ(again(second)->score(6).status, 401) << "an expired session still works";
    // The first session was opened before the short lifetime was set and keeps its own expiry.
    // Applying the current option to all stored sessions would end it here.
    EXPECT_EQ(again(first)->score(78).status, 200) << "a long session ended with a short one";
}

// A request may carry a stale session cookie before the valid one.
TEST_P(ServiceTest, TheFirstValidSessionCookieCounts) {
    Player p(port);
    p.signUp();
    const std::string valid = p.cookie;
    const std::string stale = std::string(ReferenceService::kSessionCookie) + "=" + std::string(64, 'b');
    // Three cookies in one header: a token no login issued, an unrelated cookie and the real
    // session. Stopping at the first cookie with the right name would refuse this request.
    p.cookie = stale + "; other=1; " + valid;
    EXPECT_EQ(p.score(12).status, 200);
    EXPECT_EQ(rankOf(p.page(0, 8)), 1);
    // The stale cookie alone is refused, so it was the valid one that let the score above through.
    p.cookie = stale;
    EXPECT_EQ(p.score(13).status, 401);
}

// One session of several players, reply by reply: every store must answer
// with exactly these bytes (ids and drawn names put in where they stand).
TEST_P(ServiceTest, EveryStoreAnswersASessionWithTheSameBytes) {
    // Restarted with merging so that the sequence can include a merge, and done before the players
    // are created because they keep the port.
    service.stop();
    ServiceOptions options;
    options.mergeOnSocialId = true;
    startService(options);
    const std::string score = "/apps/score/" + kGame;
    Player ann(port), bob(port), cyd(port), nobody(port);

    // Creates a profile and logs it in. The id and the drawn name differ from run to run, so they
    // are read from the reply, the name is checked against its pattern, and both are put into the
    // expected bytes.
    auto created = [&](Player& p) {
        Reply r = p.post("/apps/" + kGame + "/user", form({{"gameId", kGame}, {"pushId", "p"}, {"publisherId", "tolvex"}}));
        p.id = r.text("userId");
        const std::string name = r.text("userName");
        EXPECT_TRUE(std::regex_match(name, std::regex("Recruit [0-9]{4}"))) << name;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, R"j({"status":"success","userId":")j" + p.id + R"j(","userName":")j" + name + R"j("})j");
        Reply in = p.login();
        EXPECT_EQ(in.body, R"j({"status":"success","userName":")j" + name + R"j("})j");
    };
    // Has to happen before steps is built, because one expected reply copies bob.id at that
    // moment.
    created(ann);
    created(bob);
    created(cyd);

    struct Step {
        Player* who;
        bool isGet;
        std::string path, body;
        int status;
        std::string reply;
    };
    // The steps build on each other and cannot be reordered. Ann reaches 50 before Bob, and her 40
    // changes nothing, so Cyd, Ann and Bob stand at 1, 2 and 3. An offset past the end returns no
    // rows but still Ann's rank. After the merge her 50 and her new name belong to Bob's profile,
    // who is now second, while Ann's session still works and has rank 0.
    const std::vector<Step> steps = {
        {&ann, false, "/apps/user", form({{"userName", "Ann \"Q\" Zoë 🎯"}, {"email", "a@b.c"}}), 200,
         R"j({"status":"success"})j"},
        {&bob, false, "/apps/user", form({{"userName", "Bob\\Tab\t"}, {"fb_id", "fb-b"}}), 200, R"j({"status":"success"})j"},
        {&cyd, false, "/apps/user", form({{"userName", "Cyd"}}), 200, R"j({"status":"success"})j"},
        {&nobody, true, score + "?offset=0&limit=8", "", 200, R"j({"status":"success","rank":0,"leaderboard":[]})j"},
        {&ann, false, score, "score=50", 200, R"j({"status":"success","best":50})j"},
        {&ann, false, score, "score=40", 200, R"j({"status":"success","best":50})j"},
        {&bob, false, score, "score=50", 200, R"j({"status":"success","best":50})j"},
        {&cyd, false, score, "score=2147483647", 200, R"j({"status":"success","best":2147483647})j"},
        {&bob, true, score + "?offset=0&limit=8", "", 200,
         R"j({"status":"success","rank":3,"leaderboard":[["Cyd","2147483647"],["Ann \"Q\" Zoë 🎯","50"],["Bob\\Tab\t","50"]]})j"},
        {&ann, true, score + "?offset=1&limit=1", "", 200,
         R"j({"status":"success","rank":2,"leaderboard":[["Ann \"Q\" Zoë 🎯","50"]]})j"},
        {&ann, true, score + "?offset=3&limit=8", "", 200, R"j({"status":"success","rank":2,"leaderboard":[]})j"},
        {&ann, true, score, "", 200,
         R"j({"status":"success","rank":2,"leaderboard":[["Cyd","2147483647"],["Ann \"Q\" Zoë 🎯","50"],["Bob\\Tab\t","50"]]})j"},
        {&nobody, false, score, "score=5", 401, R"j({"status":"error","message":"not logged in (no valid session cookie)"})j"},
        {&ann, false, score, "score=-1", 400,
         R"j({"status":"error","message":"the score must be a whole number from 0 to 2147483647"})j"},
        {&ann, true, score + "?limit=0", "", 400,
         R"j({"status":"error","message":"the limit must be a whole number from 1 to 100"})j"},
        {&nobody, false, "/apps/user/login", "userId=000000000000000000000000", 404,
         R"j({"status":"error","message":"no such user"})j"},
        // Ann takes Bob's social id: the update and her best go to Bob's profile.
        {&ann, false, "/apps/user", form({{"userName", "Ann B"}, {"fb_id", "fb-b"}}), 200,
         R"j({"status":"success","newUserId":")j" + bob.id + R"j("})j"},
        {&bob, true, score + "?offset=0&limit=8", "", 200,
         R"j({"status":"success","rank":2,"leaderboard":[["Cyd","2147483647"],["Ann B","50"]]})j"},
        {&ann, true, score + "?offset=0&limit=8", "", 200,
         R"j({"status":"success","rank":0,"leaderboard":[["Cyd","2147483647"],["Ann B","50"]]})j"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        Reply r = s.isGet ? s.who->get(s.path) : s.who->post(s.path, s.body);
        EXPECT_EQ(r.status, s.status) << "step " << i << ": " << s.path;
        // The whole body is compared as text, so the order of keys, the escaping and numbers
        // written as strings all count, which a comparison of parsed JSON would miss.
        EXPECT_EQ(r.body, s.reply) << "step " << i << ": " << s.path;
    }
}

// Without this line the TEST_P cases above would have no parameters to run with. Each value from
// storeKinds gives a full run of them, and storeKindName supplies the name shown for it.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, ::testing::ValuesIn(storeKinds()), storeKindName);

TEST(ReferenceServiceStart, RefusesAFileThatIsNotItsDatabaseAndLeavesItAlone) {
    TempDir dir{"zk-server"};
    const std::string path = dir.file("notes.db");
    const std::string content = "these are someone's notes, not a database\n";
    {
        // The inner block closes the stream, so the text is written out before the service opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << content;
    }
    ReferenceService service;
    // start returns the base address, and an empty string means failure, with the reason in
    // lastError.
    EXPECT_EQ(service.start(path), "");
    EXPECT_NE(service.lastError().find("notes.db"), std::string::npos) << service.lastError();
    EXPECT_FALSE(service.isRunning());
    std::ifstream in(path, std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The refusal must come before anything is written, since the file could be someone's own that
    // was named by mistake.
    EXPECT_EQ(now, content);
}

TEST(ReferenceServiceStart, TwoServicesGetTwoPortsAndAPortInUseIsReported) {
    TempDir dir{"zk-server"};
    ReferenceService a, b, c;
    ASSERT_NE(a.start(dir.file("a.db")), "");
    ASSERT_NE(b.start(dir.file("b.db")), "");
    EXPECT_NE(a.port(), b.port());
    ServiceOptions taken;
    // Service a is still running and holds this port, so c cannot bind it and has to name it in
    // the error instead of quietly moving to another.
    taken.port = a.port();
    EXPECT_EQ(c.start(dir.file("c.db"), taken), "");
    EXPECT_NE(c.lastError().find(std::to_string(a.port())), std::string::npos) << c.lastError();
}

TEST(ReferenceServiceLog, LogsOneLinePerExchangeWithoutBodiesOrCookies) {
    TempDir dir{"zk-server"};
    // The log callback keeps references to the mutex and the lines, so both are declared ahead of
    // service and outlive it. The lock is there because the callback may run on the service's
    // threads.
    std::mutex mutex;
    std::vector<std::string> lines;
    ServiceOptions options;
    options.log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    };
    ReferenceService service;
    ASSERT_NE(service.start(dir.file("s.db"), options), "");
    Player p(service.port());
    p.signUp();
    p.score(9);
    // Stopped before the lines are read, as the reading below takes no lock.
    service.stop();
    // Creating the profile, logging in and sending the score are three exchanges.
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines) {
        // The id was sent in the body of the login and returned in a reply, so finding it here
        // would mean that bodies reach the log.
        EXPECT_EQ(line.find(p.id), std::string::npos) << line;
        EXPECT_EQ(line.find(ReferenceService::kSessionCookie), std::string::npos) << line;
    }
    // A line consists of the method, the path and the status, and nothing else.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "POST /apps/user/login 200"), lines.end());
}

}  // namespace
}  // namespace zk::server::testing
