// The profile service client: what it sends (URLs, bodies, header, cookies),
// how it routes and reads replies, the chains it starts, and how it takes
// faults. A scripted loopback server shows exactly what arrives; the
// reference service plays the real thing.
#include "OnlineTestSupport.h"

#include "Classes/quorl/facebook/GraphObject.h"
#include "zk/BuildSettings.h"

#include <rapidjson/document.h>

#include <fstream>

namespace {

using online::Arrival;
using online::EventCounter;
using online::kGameId;
using online::Reply;
using online::ScriptedServer;

// Compared as a whole with the header that arrives. Requests that should carry no such header are
// checked through hasUserAgent instead.
const std::string kAgent = "Zarketa Test Agent/1.0 (X11)";

// Gives each test its own scripted server and points the client at it. The client, the profile and
// the HTTP client are singletons, so a test that imitates a restart has to destroy them itself.
// Replies are handled after the call that sent the request has returned, which is why tests call
// settle() before they look at arrivals, events or the profile.
class KovaniProfileManagerTest : public online::OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        server = std::make_unique<ScriptedServer>();
        // Set before a test first calls getInstance(), because creating the client already sends a
        // request.
        KovaniProfileManager::setBaseUrl(server->baseUrl());
        profile()->setUserAgent(kAgent);
    }
    void TearDown() override {
        // The base class tears down first, so the server is still there while that happens and
        // goes only afterwards.
        OnlineTest::TearDown();
        server.reset();
    }

    static UserProfile* profile() { return UserProfile::getInstance(); }
    // Returns the profile text as it was last saved, or an empty string when nothing is stored.
    // Comparing it with toJson() shows whether a change reached the settings or only the object in
    // memory.
    static std::string stored() {
        return engine::UserDefault::getInstance()->getStringForKey(UserProfile::kSettingsKey, "");
    }
    // The three helpers name different endpoints. path("user") gives /apps/user, which takes
    // profile updates, while userPath() has the game id in the middle and takes the creation of an
    // anonymous profile.
    static std::string path(const std::string& tail) { return "/apps/" + tail; }
    static std::string userPath() { return "/apps/" + kGameId + "/user"; }
    static std::string scorePath() { return "/apps/score/" + kGameId; }

    // A profile that already has an id, as on every start after the first.
    void knownPlayer(const std::string& id = "known-1") {
        // With an id in place the client logs in at its start instead of asking for a new profile.
        profile()->setID(id);
        profile()->setUserName("Keeper");
        profile()->setPushId("push-1");
        profile()->setPushRegId("reg-1");
        profile()->saveData();
    }

    // Starts the client for a known player and waits for its first login.
    KovaniProfileManager* startKnown() {
        knownPlayer();
        KovaniProfileManager* client = KovaniProfileManager::getInstance();
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a pointer.
        EXPECT_TRUE(settle());
        // Drops the start-up login from both records, so the counts and log checks of a test begin
        // at zero.
        server->clear();
        driver->clearLog();
        return client;
    }

    std::unique_ptr<ScriptedServer> server;
};

// ---- URLs -------------------------------------------------------------------

TEST_F(KovaniProfileManagerTest, UrlsFollowTheBaseUrlAndTheGameId) {
    // The address is given without a closing slash and read back with one. The other URLs are
    // built on that form, so the slash must be neither missing nor doubled.
    KovaniProfileManager::setBaseUrl("http://profiles.test:8080");
    KovaniProfileManager::setGameID("00000000000000000000abcd");
    EXPECT_EQ(KovaniProfileManager::getBaseUrl(), "http://profiles.test:8080/");
    EXPECT_EQ(KovaniProfileManager::getUserUrl(), "http://profiles.test:8080/apps/00000000000000000000abcd/user");
    EXPECT_EQ(KovaniProfileManager::getProfileUrl(), "http://profiles.test:8080/apps/user");
    EXPECT_EQ(KovaniProfileManager::getLoginUrl(), "http://profiles.test:8080/apps/user/login");
    EXPECT_EQ(KovaniProfileManager::getScoreUrl(), "http://profiles.test:8080/apps/score/00000000000000000000abcd");

    // Switching test mode off leaves the values set above alone. Switching it on replaces both the
    // base URL and the game id, and the score URL follows at once.
    KovaniProfileManager::setTestMode(false);
    EXPECT_EQ(KovaniProfileManager::getBaseUrl(), "http://profiles.test:8080/");
    KovaniProfileManager::setTestMode(true);
    EXPECT_EQ(KovaniProfileManager::getBaseUrl(), zk::settings::profileTestBaseUrl);
    EXPECT_EQ(KovaniProfileManager::getGameID(), zk::settings::profileTestGameId);
    EXPECT_EQ(KovaniProfileManager::getScoreUrl(),
              std::string(zk::settings::profileTestBaseUrl) + "apps/score/" + zk::settings::profileTestGameId);
}

// ---- signing in ---------------------------------------------------------------

TEST_F(KovaniProfileManagerTest, FirstStartCreatesAnAnonymousProfileThenLogsIn) {
    profile()->setPushId("p-1");
    profile()->setPushRegId("r 2&x");
    // Only the creation request gets a body of its own. The login gets the default reply, which
    // the client takes as a success, as the log check at the end shows.
    server->setScript([](const Arrival& a) {
        Reply r;
        if (a.path == userPath()) r.body = R"({"status":"success","userId":"u-77","userName":"Recruit 77"})";
        return r;
    });
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());

    const auto arrivals = server->arrivals();
    // Exactly two requests: the creation and the login it leads to. No score upload may follow a
    // first login.
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].method, "POST");
    EXPECT_EQ(arrivals[0].path, userPath());
    // The space in "r 2&x" becomes %20 and the ampersand %26. Left as it is, the ampersand would
    // end the value and start another field.
    EXPECT_EQ(arrivals[0].body, "gameId=" + kGameId + "&pushId=p-1&pushRegId=r%202%26x&publisherId=tolvex");
    EXPECT_EQ(arrivals[0].userAgent, kAgent);
    EXPECT_EQ(arrivals[1].path, path("user/login"));
    // The id in the login is the one from the reply before it, so the client must take over the
    // new id before it builds this body.
    EXPECT_EQ(arrivals[1].body, "userId=u-77&gameId=" + kGameId + "&pushId=p-1&pushRegId=r%202%26x");
    EXPECT_EQ(arrivals[1].userAgent, kAgent);

    EXPECT_EQ(profile()->getID(), "u-77");
    EXPECT_EQ(profile()->getUserName(), "Recruit 77");
    EXPECT_NE(stored().find("\"id\":\"u-77\""), std::string::npos);  // saved at once
    EXPECT_TRUE(driver->hasLog("creating kovani profile manager instance"));
    EXPECT_TRUE(driver->hasLog("kovani profile manager: attempting anonymous profile creation"));
    EXPECT_TRUE(driver->hasLog("Login successful"));
}

TEST_F(KovaniProfileManagerTest, ReferenceServiceKeepsTheIdentityFromTheFirstStartToTheNext) {
    startReferenceService();
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    // The service chooses the id, so the test remembers what it got and compares the later start
    // with that.
    const std::string id = profile()->getID();
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(profile()->getUserName().empty());
    // The service's own record is waited for, as it is kept apart from the client that has just
    // settled.
    EXPECT_TRUE(waitFor([&] { return serviceCount("POST /apps/user/login 200") == 1; }));
    EXPECT_EQ(serviceCount("POST " + userPath() + " 200"), 1);

    // A later start: the stored profile is loaded again and only logs in.
    KovaniProfileManager::destroyInstance();
    // With the client, the profile and the HTTP client gone, the id can only come back from the
    // settings. Cookies have to be enabled again on the new HTTP client before the profile client
    // starts and sends its login.
    UserProfile::destroyInstance();
    engine::HttpClient::destroyInstance();
    engine::HttpClient::getInstance()->enableCookies(cookieFile());
    driver->clearLog();
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(driver->hasLog("kovani profile manager: attempting user login"));
    EXPECT_FALSE(driver->hasLog("attempting anonymous profile creation"));
    EXPECT_TRUE(waitFor([&] { return serviceCount("POST /apps/user/login 200") == 2; }));
    // The text has no status code here, unlike the check after the first start, so a second
    // creation request would show up even if it had been refused.
    EXPECT_EQ(serviceCount("POST " + userPath()), 1);
    EXPECT_EQ(profile()->getID(), id);
    EXPECT_TRUE(driver->hasLog("Login successful"));
}

TEST_F(KovaniProfileManagerTest, AnonymousReplyIsReadMemberByMember) {
    struct Case {
        const char* name;
        std::string reply;
        const char* id;        // the profile id afterwards
        const char* userName;  // the user name afterwards
        bool login;            // a login follows
    };
    // 3 << 20 is 3,145,728 characters. They are ordinary letters, so it is the length that makes
    // the id unusable.
    const std::string hugeId(3 << 20, 'a');
    // The status member alone decides whether a login follows. With "success" the client logs in
    // even when it got no usable id, and then sends an empty one. Id and name are judged
    // separately, so a bad id does not cost the player a good name.
    const Case cases[] = {
        // An id or a name that fails the check is ignored like a missing one.
        {"an id of 3 MB", R"({"status":"success","userId":")" + hugeId + R"(","userName":"Recruit 5"})", "",
         "Recruit 5", true},
        {"an id with a line break", R"({"status":"success","userId":"a-1\r\nX: y","userName":"R"})", "", "R", true},
        {"a name with a control character", R"({"status":"success","userId":"a-6","userName":"R\u0007"})", "a-6", "",
         true},
        {"a name that is not UTF-8", "{\"status\":\"success\",\"userId\":\"a-7\",\"userName\":\"\xff\"}", "a-7", "",
         true},
        {"id and name", R"({"status":"success","userId":"a-1","userName":"Recruit 1"})", "a-1", "Recruit 1", true},
        {"empty id", R"({"status":"success","userId":"","userName":"Recruit 2"})", "", "Recruit 2", true},
        {"members of other types", R"({"status":"success","userId":42,"userName":["x"]})", "", "", true},
        {"no members", R"({"status":"success"})", "", "", true},
        {"not a success", R"({"status":"failure","userId":"a-3","userName":"x"})", "", "", false},
        {"status of another type", R"({"status":true,"userId":"a-4"})", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to look like a first start. Without deleting the stored profile, the id
        // from the case before would be loaded and the client would log in without creating
        // anything.
        KovaniProfileManager::destroyInstance();
        UserProfile::destroyInstance();
        engine::UserDefault::getInstance()->deleteValueForKey(UserProfile::kSettingsKey);
        server->clear();
        // The script captures its own copy of the text, so it does not depend on the loop
        // variable.
        const std::string reply = c.reply;
        server->setScript([reply](const Arrival& a) {
            Reply r;
            if (a.path == userPath()) r.body = reply;
            return r;
        });
        driver->clearLog();
        KovaniProfileManager::getInstance();
        ASSERT_TRUE(settle());
        EXPECT_EQ(profile()->getID(), c.id);
        EXPECT_EQ(profile()->getUserName(), c.userName);
        // rfind with position 0 tests how the name begins, so the case names take part in the
        // check. "an id of 3 MB" and "a name that is not UTF-8" expect the log line, while "id and
        // name" and "empty id" do not. Keep this in mind when renaming or adding a case.
        const bool ignored = std::string(c.name).rfind("an id ", 0) == 0 || std::string(c.name).rfind("a name", 0) == 0;
        EXPECT_EQ(driver->hasLog("is not usable; it is ignored"), ignored);
        const auto logins = server->arrivalsAt(path("user/login"));
        ASSERT_EQ(logins.size(), c.login ? 1u : 0u);
        if (c.login) {
            // The text includes the separator and the next key, so the id must match to its end.
            // For an empty id the body has to begin with "userId=&gameId=".
            EXPECT_EQ(logins[0].body.rfind(std::string("userId=") + c.id + "&gameId=", 0), 0u);
        }
    }
}

// ---- the cookie -------------------------------------------------------------

TEST_F(KovaniProfileManagerTest, SessionCookieIsCarriedAcrossARestartOfTheClient) {
    // The cookie is handed out only to a login that arrives without one. After the restart the
    // login brings it along and gets no new one, so what the later requests carry must come from
    // the file.
    server->setScript([](const Arrival& a) {
        Reply r;
        if (a.path == path("user/login") && a.cookie.empty())
            r.headers.push_back({"Set-Cookie", "kovani_session=tok123; Path=/; Max-Age=3600; HttpOnly"});
        return r;
    });
    knownPlayer();
    KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    ASSERT_EQ(server->arrivals().size(), 1u);
    EXPECT_TRUE(server->arrivals()[0].cookie.empty());
    // The HTTP client has not been destroyed yet, so the cookie file has to exist while it is
    // still running and not only after it closes.
    std::ifstream jar(cookieFile());
    EXPECT_TRUE(jar.good());

    // A new run: a new HTTP client reading the same cookie file.
    KovaniProfileManager::destroyInstance();
    engine::HttpClient::destroyInstance();
    UserProfile::destroyInstance();
    engine::HttpClient::getInstance()->enableCookies(cookieFile());
    server->clear();
    KovaniProfileManager* client = KovaniProfileManager::getInstance();
    // Called right after the start, without waiting for the login. Both the login and the score
    // request must already carry the cookie from the file.
    client->updateScore(12);
    ASSERT_TRUE(settle());
    const auto arrivals = server->arrivals();
    ASSERT_EQ(arrivals.size(), 2u);
    for (const Arrival& a : arrivals) EXPECT_EQ(a.cookie, "kovani_session=tok123") << a.path;
}

// ---- replies on the score URL ---------------------------------------------------

TEST_F(KovaniProfileManagerTest, ScoreUrlRepliesAreRoutedByMethod) {
    KovaniProfileManager* client = startKnown();
    // Both requests go to the same path and get the same body, which would do as an answer to
    // either. The client therefore has to tell them apart by the method of the request.
    server->setScript([](const Arrival&) {
        Reply r;
        r.body = R"({"status":"success","rank":4,"leaderboard":[["Ann","10"]]})";
        return r;
    });
    EventCounter scores("SCORES_UPLOADED_EVENT");
    EventCounter pages("LEADERBOARD_FETCHED_EVENT");
    int rank = -1;
    // The event carries a pointer to the parsed document. The rank is copied out while the handler
    // runs, so nothing has to hold on to that pointer afterwards. A failing ASSERT here leaves
    // only the lambda, not the test.
    pages.onEvent = [&](engine::EventCustom* event) {
        auto* doc = static_cast<rapidjson::Document*>(event->getUserData());
        ASSERT_NE(doc, nullptr);
        rank = (*doc)["rank"].GetInt();
    };

    client->updateScore(10);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scores.count, 1);
    EXPECT_EQ(pages.count, 0);

    client->fetchLeaderboard(8, 8);
    ASSERT_TRUE(settle());
    // The counters add up over the whole test, so a score count that stays at 1 means the page
    // raised no second upload event.
    EXPECT_EQ(scores.count, 1);
    EXPECT_EQ(pages.count, 1);
    EXPECT_EQ(rank, 4);

    const auto arrivals = server->arrivalsAt(scorePath());
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].method, "POST");
    EXPECT_EQ(arrivals[0].body, "score=10");
    // Score requests carry no user agent of their own, unlike creation, login and profile updates.
    EXPECT_FALSE(arrivals[0].hasUserAgent);
    EXPECT_EQ(arrivals[1].method, "GET");
    EXPECT_EQ(arrivals[1].query, "offset=8&limit=8");
    EXPECT_TRUE(arrivals[1].body.empty());
    EXPECT_FALSE(arrivals[1].hasUserAgent);
}

// Any JSON value is dispatched, objects or not: the leaderboard decides what
// lacks a rank.
TEST_F(KovaniProfileManagerTest, LeaderboardPageIsDispatchedWhenItParses) {
    KovaniProfileManager* client = startKnown();
    // Builds 200 arrays inside each other within an object, 201 levels in all. The brackets are
    // balanced and the text is valid JSON, so only its depth can get it turned away.
    std::string deep = "{\"rank\":1,\"leaderboard\":";
    for (int i = 0; i < 200; ++i) deep += "[";
    for (int i = 0; i < 200; ++i) deep += "]";
    deep += "}";
    struct Case {
        std::string name, body;
        bool dispatched;
    };
    const Case cases[] = {
        {"status not a success", R"({"status":"error","rank":2,"leaderboard":[]})", true},
        {"no rank", R"({"leaderboard":[]})", true},
        {"rank of another type", R"({"status":"success","rank":"first","leaderboard":{}})", true},
        {"not JSON", "<html>busy</html>", false},
        {"an array", R"([["Ann","10"]])", true},
        {"an empty array", "[]", true},
        {"null", "null", true},
        {"a string", R"("busy")", true},
        {"empty", "", false},
        {"nested too deep", deep, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = c.body;
        server->setScript([body](const Arrival&) {
            Reply r;
            r.body = body;
            return r;
        });
        // The counters are made anew for each case, so the expected count is 0 or 1 and does not
        // depend on the cases before.
        EventCounter pages("LEADERBOARD_FETCHED_EVENT");
        EventCounter scores("SCORES_UPLOADED_EVENT");
        client->fetchLeaderboard(0, 8);
        ASSERT_TRUE(settle());
        EXPECT_EQ(pages.count, c.dispatched ? 1 : 0);
        EXPECT_EQ(scores.count, 0);
    }
}

// ---- profile updates, logins and score uploads -------------------------------------

TEST_F(KovaniProfileManagerTest, ProfileUpdateReplyDecidesTheLoginAndTheScoreUpload) {
    // A profile update that succeeds leads to a login, and that login leads to an upload of the
    // best score. The cases pin down which replies start this chain and which id it uses.
    struct Case {
        const char* name;
        std::string reply;
        const char* id;  // afterwards
        bool login;      // a login (with upload) follows
    };
    // Two kinds of bad id are treated differently. An empty one or one that is not a string stops
    // the chain, so no login follows. One that is a string but too long or badly formed counts as
    // missing, and the login goes ahead with the old id "known-1".
    const Case cases[] = {
        {"no new id", R"({"status":"success"})", "known-1", true},
        {"a new id", R"({"status":"success","newUserId":"merged-9"})", "merged-9", true},
        {"an empty new id", R"({"status":"success","newUserId":""})", "known-1", false},
        {"a new id of another type", R"({"status":"success","newUserId":17})", "known-1", false},
        {"not a success", R"({"status":"error","newUserId":"merged-9"})", "known-1", false},
        // A new id that fails the check counts as none.
        {"a new id of 3 MB", R"({"status":"success","newUserId":")" + std::string(3 << 20, '7') + "\"}", "known-1",
         true},
        {"a new id with a space", R"({"status":"success","newUserId":"merged 9"})", "known-1", true},
    };
    // The upload takes its number from this setting and not from a call argument, so "score=321"
    // can only come from here.
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 321);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // startKnown() then creates a new client and writes "known-1" back, which undoes the id
        // "merged-9" left by an earlier case.
        KovaniProfileManager::destroyInstance();
        KovaniProfileManager* client = startKnown();
        const std::string reply = c.reply;
        server->setScript([reply](const Arrival& a) {
            Reply r;
            // Only the update gets the body of the case. Login and upload receive default replies,
            // so the rest of the chain can run to its end.
            if (a.path == path("user")) r.body = reply;
            return r;
        });
        EventCounter scores("SCORES_UPLOADED_EVENT");
        client->updateKovaniProfile();
        ASSERT_TRUE(settle());
        EXPECT_EQ(profile()->getID(), c.id);
        // Looks into the settings as well as the object, since an id held only in memory would be
        // lost at the next start. For refused replies the old id must still be the stored one.
        EXPECT_NE(stored().find(std::string("\"id\":\"") + c.id + "\""), std::string::npos);
        const auto logins = server->arrivalsAt(path("user/login"));
        const auto uploads = server->arrivalsAt(scorePath());
        ASSERT_EQ(logins.size(), c.login ? 1u : 0u);
        ASSERT_EQ(uploads.size(), c.login ? 1u : 0u);
        EXPECT_EQ(scores.count, c.login ? 1 : 0);
        if (c.login) {
            EXPECT_EQ(logins[0].params.find("userId")->second, c.id);
            EXPECT_EQ(uploads[0].body, "score=321");
        }
        // The request to upload is used up once the upload has been made, and a case without a
        // login must not leave it set.
        EXPECT_FALSE(client->getUploadAfterLogin());
    }
}

TEST_F(KovaniProfileManagerTest, LoginUploadsTheBestScoreOnlyWhenAskedTo) {
    KovaniProfileManager* client = startKnown();
    // The best score is sent only if the caller asks for it, so a plain login must leave the score
    // URL untouched.
    client->userLogin(false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(server->arrivalsAt(scorePath()).empty());

    // No stored best score uploads 0.
    client->userLogin(true);
    // The flag is set by the call itself, before any reply has been handled. It is what tells the
    // later login reply to go on to the upload.
    EXPECT_TRUE(client->getUploadAfterLogin());
    ASSERT_TRUE(settle());
    const auto uploads = server->arrivalsAt(scorePath());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].body, "score=0");
    EXPECT_FALSE(client->getUploadAfterLogin());

    // A refused login keeps the flag; the next successful one uploads.
    server->setScript([](const Arrival& a) {
        Reply r;
        if (a.path == path("user/login")) r.body = R"({"status":"error","message":"no such user"})";
        return r;
    });
    client->userLogin(true);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(client->getUploadAfterLogin());
    // The arrivals were not cleared in between, so the one upload counted here is still the
    // earlier one with score 0.
    EXPECT_EQ(server->arrivalsAt(scorePath()).size(), 1u);
}

TEST_F(KovaniProfileManagerTest, ProfileUpdateCarriesEveryFieldAsOneValueInOrder) {
    KovaniProfileManager* client = startKnown();
    UserProfile* p = profile();
    // The values hold characters that mean something in a form body, such as &, =, + and %, along
    // with letters outside ASCII. A value sent unescaped would be split or altered on arrival.
    p->setFirstName("Zoë");
    p->setLastName("O'Neil = Smith");
    p->setEmail("zoe+games@example.com");
    p->setPicture("https://img.example.com/p?id=1&size=large");
    p->setUserName("Zoë & Co = 100% + more");
    p->setGender("female");
    p->setLocation("São Paulo, Brasil");
    p->setPhoneNo("+47 123 45 678");
    p->setFacebookID("100000000000001");
    p->setPushId("push id");
    p->setPushRegId("reg/id==");
    client->updateKovaniProfile();
    ASSERT_TRUE(settle());

    const auto updates = server->arrivalsAt(path("user"));
    ASSERT_EQ(updates.size(), 1u);
    const Arrival& a = updates[0];
    EXPECT_EQ(a.userAgent, kAgent);
    // A space is written as %20 and a plus sign as %2B, so neither can be taken for the other.
    // Letters outside ASCII are escaped byte by byte in UTF-8, so ë gives %C3%AB. The comparison
    // also fixes the order of the fields.
    EXPECT_EQ(a.body, "gameId=" + kGameId +
                          "&firstName=Zo%C3%AB&lastName=O%27Neil%20%3D%20Smith&email=zoe%2Bgames%40example.com"
                          "&picture=https%3A%2F%2Fimg.example.com%2Fp%3Fid%3D1%26size%3Dlarge"
                          "&userName=Zo%C3%AB%20%26%20Co%20%3D%20100%25%20%2B%20more&gender=female"
                          "&location=S%C3%A3o%20Paulo%2C%20Brasil&phoneNo=%2B47%20123%2045%20678"
                          "&fb_id=100000000000001&pushId=push%20id&pushRegId=reg%2Fid%3D%3D");
    // As the server reads it: twelve fields, each once, with its exact text.
    EXPECT_EQ(a.params.size(), 12u);
    const std::pair<const char*, std::string> expected[] = {
        {"gameId", kGameId},
        {"firstName", "Zoë"},
        {"lastName", "O'Neil = Smith"},
        {"email", "zoe+games@example.com"},
        {"picture", "https://img.example.com/p?id=1&size=large"},
        {"userName", "Zoë & Co = 100% + more"},
        {"gender", "female"},
        {"location", "São Paulo, Brasil"},
        {"phoneNo", "+47 123 45 678"},
        {"fb_id", "100000000000001"},
        {"pushId", "push id"},
        {"pushRegId", "reg/id=="},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        // Checked with ASSERT because the next line dereferences the result of find(), which must
        // not be the end iterator.
        ASSERT_EQ(a.params.count(key), 1u);
        EXPECT_EQ(a.params.find(key)->second, value);
    }
}

TEST_F(KovaniProfileManagerTest, PlayerNameWithSpecialCharactersReachesTheLeaderboardIntact) {
    startReferenceService();
    KovaniProfileManager* client = KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    ASSERT_FALSE(profile()->getID().empty());
    const std::string name = "Zoë & Co = 100% + more";
    // The name is changed only in the object here. The update below takes it from there.
    profile()->setUserName(name);
    // Has to be stored before the update, since the login that follows the update reads the best
    // score from the settings.
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 9001);
    EventCounter scores("SCORES_UPLOADED_EVENT");
    client->updateKovaniProfile();  // then a login that uploads the best score
    ASSERT_TRUE(settle());
    EXPECT_EQ(scores.count, 1);

    std::vector<std::pair<std::string, std::string>> rows;
    int rank = -1;
    EventCounter pages("LEADERBOARD_FETCHED_EVENT");
    pages.onEvent = [&](engine::EventCustom* event) {
        auto& doc = *static_cast<rapidjson::Document*>(event->getUserData());
        rank = doc["rank"].GetInt();
        // A row is an array of two strings, the name and then the score, so the score is compared
        // as the text "9001". The strings are copied while the handler runs.
        for (auto& row : doc["leaderboard"].GetArray()) rows.emplace_back(row[0].GetString(), row[1].GetString());
    };
    client->fetchLeaderboard(0, 8);
    ASSERT_TRUE(settle());
    ASSERT_EQ(pages.count, 1);
    EXPECT_EQ(rank, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, name);
    EXPECT_EQ(rows[0].second, "9001");
}

// ---- faults -------------------------------------------------------------------

TEST_F(KovaniProfileManagerTest, FaultsRaiseNoEventKeepTheProfileAndTheNextRequestWorks) {
    // The short timeout keeps the case that never answers from holding up the test. Five requests
    // at one second each still fit into the 15 seconds given to settle() below, even if they run
    // one after another.
    engine::HttpClient::getInstance()->setTimeout(1.0);
    engine::HttpClient::getInstance()->setMaxResponseSize(4096);
    // A well-formed success reply padded with 8000 characters, well over the cap of 4096 bytes. If
    // it were accepted, the profile id would turn into "big" and the comparison with the earlier
    // profile would fail.
    const std::string big = R"({"status":"success","userId":"big","newUserId":"big","pad":")" +
                            std::string(8000, 'x') + "\"}";
    enum class Kind { Scripted, Close, Hang, Dead };
    struct Case {
        const char* name;
        Kind kind;
        int status;
        std::string body;
        int pages;  // a page that parses is shown whatever its status
    };
    // The ids "bad" and "big" are markers that must not reach the profile. The page count depends
    // on whether the body parses, so a missing or odd status member still gives one page. An HTTP
    // status of 500 gives none, although its body would parse.
    const Case cases[] = {
        {"not JSON", Kind::Scripted, 200, "<html><body>Service Unavailable</body></html>", 0},
        {"no status", Kind::Scripted, 200, R"({"userId":"bad","newUserId":"bad","rank":1})", 1},
        {"status of another type", Kind::Scripted, 200, R"({"status":["success"],"userId":"bad","newUserId":"bad"})",
         1},
        {"truncated JSON", Kind::Scripted, 200, R"({"status":"success","userId":"ba)", 0},
        {"larger than the cap", Kind::Scripted, 200, big, 0},
        {"answers 500", Kind::Scripted, 500, R"({"status":"success","userId":"bad","newUserId":"bad","rank":1})", 0},
        {"closes the connection", Kind::Close, 0, "", 0},
        {"never answers", Kind::Hang, 0, "", 0},
        {"not running", Kind::Dead, 0, "", 0},
    };
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 55);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KovaniProfileManager::destroyInstance();
        // The case before may have changed the address, and startKnown() needs a server that
        // answers properly. This line and the empty script bring the default replies back for the
        // start-up login.
        KovaniProfileManager::setBaseUrl(server->baseUrl());
        server->setScript(nullptr);
        KovaniProfileManager* client = startKnown();
        // Taken once the client has settled and before the first fault, so any later difference
        // comes from the replies under test. startKnown() has also cleared the log, which the
        // check for "Login successful" relies on.
        const std::string before = profile()->toJson();

        std::unique_ptr<ScriptedServer> scripted;
        std::unique_ptr<online::RudeServer> rude;
        switch (c.kind) {
            // The braces are required: C++ does not let the later case labels jump past the
            // initialisation of status and body.
            case Kind::Scripted: {
                scripted = std::make_unique<ScriptedServer>();
                const int status = c.status;
                const std::string body = c.body;
                scripted->setScript([status, body](const Arrival&) {
                    Reply r;
                    r.status = status;
                    r.body = body;
                    return r;
                });
                // The address changes while the client is running. It applies to the requests made
                // from here on, so the client need not be created again.
                KovaniProfileManager::setBaseUrl(scripted->baseUrl());
                break;
            }
            case Kind::Close:
                rude = std::make_unique<online::RudeServer>(online::RudeServer::Mode::Close);
                KovaniProfileManager::setBaseUrl(rude->baseUrl());
                break;
            case Kind::Hang:
                rude = std::make_unique<online::RudeServer>(online::RudeServer::Mode::Hang);
                KovaniProfileManager::setBaseUrl(rude->baseUrl());
                break;
            // There is no server object in this case, so both pointers stay null.
            case Kind::Dead: KovaniProfileManager::setBaseUrl(online::deadBaseUrl()); break;
        }

        EventCounter scores("SCORES_UPLOADED_EVENT");
        EventCounter pages("LEADERBOARD_FETCHED_EVENT");
        EventCounter details("FB_PROFILE_UPDATED_EVENT");
        // One call for each kind of request, made without waiting in between, so that every kind
        // meets the same fault. A creation reply could bring in a wrong userId and an update reply
        // a wrong newUserId.
        client->createAnonymousProfile();
        client->userLogin(true);
        client->updateKovaniProfile();
        client->updateScore(55);
        client->fetchLeaderboard(0, 8);
        ASSERT_TRUE(settle(15.0));
        EXPECT_EQ(scores.count, 0);
        EXPECT_EQ(pages.count, c.pages);
        EXPECT_EQ(details.count, 0);
        EXPECT_EQ(profile()->toJson(), before);
        EXPECT_EQ(stored(), before);
        EXPECT_FALSE(driver->hasLog("Login successful"));
        if (scripted) {
            // One arrival for each of the five calls. A sixth would mean that a faulty reply had
            // set off a login or an upload.
            EXPECT_EQ(scripted->arrivals().size(), 5u);  // nothing followed up
        }

        // The service is back: the next requests work.
        KovaniProfileManager::setBaseUrl(server->baseUrl());
        // Goes through the same client object, which shows that the faults left it able to work.
        // The login asks for the upload, so the event count rises from 0 to 1.
        client->userLogin(true);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(driver->hasLog("Login successful"));
        EXPECT_EQ(scores.count, 1);
    }
}

// ---- the social network -----------------------------------------------------------

TEST_F(KovaniProfileManagerTest, ScoreIsPostedToTheSocialGraphOnlyWhileLoggedIn) {
    KovaniProfileManager* client = startKnown();
    startSession();
    // The plugin manager hands out a general plugin type. The cast reaches the simulated agent and
    // its list of calls, and gives null if another kind of agent was loaded.
    auto* agent = dynamic_cast<services::SimulatedSocialAgent*>(
        engine::plugin::PluginManager::getInstance()->loadPlugin("SocialAgent"));
    ASSERT_NE(agent, nullptr);

    client->updateScore(40);
    ASSERT_TRUE(settle());
    // The session exists at this point but has not been opened, so the score goes to the profile
    // service alone.
    EXPECT_TRUE(agent->getCalls().empty());

    // Set before the session is opened, so that the simulated network accepts the login.
    network->settings().acceptLogin = true;
    quorl::facebook::Session::getActiveSession()->open(true, {"email"}, 3, 0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(quorl::facebook::Session::getActiveSession()->isOpened());
    client->updateScore(77);
    ASSERT_TRUE(settle());
    // One call, with 77. The score of 40 from before the login is neither kept back nor posted
    // later.
    ASSERT_EQ(agent->getCalls().size(), 1u);
    EXPECT_EQ(agent->getCalls()[0].path, "/me/scores");
    EXPECT_EQ(agent->getCalls()[0].method, engine::plugin::ProtocolSocialAgent::HttpMethod::POST);
    EXPECT_EQ(agent->getCalls()[0].params, (engine::plugin::ProtocolSocialAgent::Params{{"score", "77"}}));
    EXPECT_TRUE(waitFor([&] { return network->getPostedScore() == 77; }));
    EXPECT_EQ(server->arrivalsAt(scorePath()).size(), 2u);  // the service gets both
}

TEST_F(KovaniProfileManagerTest, SocialDetailsAreCopiedSavedAndUploaded) {
    KovaniProfileManager* client = startKnown();
    // Starting values that differ from what the cases bring, so it can be seen which details a
    // missing member overwrites.
    profile()->setLocation("Old Town");
    profile()->setPicture("old.png");
    struct Case {
        const char* name;
        const char* json;
        const char* location;  // afterwards
        const char* picture;   // afterwards
    };
    // The cases build on each other, because the profile is not reset between them. "Oslo" comes
    // from the first case and stays when a location is missing or is not an object. The picture is
    // emptied when it is missing, so changing the order would change the expected values.
    const Case cases[] = {
        {"every detail",
         R"({"id":"fb-1","name":"Dana Desk","first_name":"Dana","last_name":"Desk","email":"dana@example.com",
             "gender":"female","location":{"id":"9","name":"Oslo"},"picture":{"data":{"url":"https://p/1.png"}}})",
         "Oslo", "https://p/1.png"},
        {"location not an object, no picture", R"({"id":"fb-2","name":"Two","location":"Bergen"})", "Oslo", ""},
        {"nothing", R"({})", "Oslo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clear();
        rapidjson::Document doc;
        doc.Parse(c.json);
        ASSERT_FALSE(doc.HasParseError());
        // Created with one reference held by the test, which gives it up with release() after the
        // callback has returned.
        auto* user = new quorl::facebook::GraphObject();
        engine::ValueMap value;
        // Rebuilds the JSON as engine values, telling members apart by shape. A string is taken as
        // it is, an object with a "name" is the location, and another object is read as a picture
        // with its url under "data". In the second case the location is a string and so takes the
        // first branch.
        for (auto& m : doc.GetObject()) {
            if (m.value.IsString()) {
                value[m.name.GetString()] = engine::Value(m.value.GetString());
            } else if (m.value.IsObject() && m.value.HasMember("name")) {
                engine::ValueMap location;
                location["name"] = engine::Value(m.value["name"].GetString());
                value[m.name.GetString()] = engine::Value(location);
            } else if (m.value.IsObject()) {
                engine::ValueMap data, picture;
                data["url"] = engine::Value(m.value["data"]["url"].GetString());
                picture["data"] = engine::Value(data);
                value[m.name.GetString()] = engine::Value(picture);
            }
        }
        user->init(engine::Value(value));
        EventCounter updated("FB_PROFILE_UPDATED_EVENT");
        client->fetchDetailsFBCallback(0, user);
        user->release();
        // The event, the copied fields and the saved text are checked before settle(), so the
        // callback has to do all this before it returns. Only the upload is left to wait for.
        EXPECT_EQ(updated.count, 1);
        // A missing id or name is expected to clear the old value, unlike the location.
        EXPECT_EQ(profile()->getFacebookID(), doc.HasMember("id") ? doc["id"].GetString() : "");
        EXPECT_EQ(profile()->getUserName(), doc.HasMember("name") ? doc["name"].GetString() : "");
        EXPECT_EQ(profile()->getLocation(), c.location);
        EXPECT_EQ(profile()->getPicture(), c.picture);
        EXPECT_EQ(stored(), profile()->toJson());
        EXPECT_TRUE(driver->hasLog("After login callback: before data save"));
        ASSERT_TRUE(settle());
        const auto updates = server->arrivalsAt(path("user"));
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].params.find("fb_id")->second, profile()->getFacebookID());
    }
    // After the last case, the empty object, the first name and email from the first case must be
    // gone.
    const UserProfile* p = profile();
    EXPECT_EQ(p->getFirstName(), "");
    EXPECT_EQ(p->getEmail(), "");
}

TEST_F(KovaniProfileManagerTest, DetailsAreFetchedOnlyWhileTheSessionIsOpen) {
    KovaniProfileManager* client = startKnown();
    startSession();
    // startSession() only provides the session, and nothing here opens it. The client may
    // therefore note that it was called, but must not ask for the details.
    client->doAfterFBLogin();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(driver->hasLog("Doing after FB login"));
    EXPECT_FALSE(driver->hasLog("Making request"));
    // Other kinds of call to the network are allowed here. Only a "request" would mean that
    // details were being fetched.
    for (const auto& call : network->getCalls()) EXPECT_NE(call.kind, "request");
}

TEST_F(KovaniProfileManagerTest, GooglePlayProfileSetsTheProfileAndSendsBothUpdates) {
    KovaniProfileManager* client = startKnown();
    // The keys are matched with their exact spelling, capitals included: "Gender" and "userID" but
    // "firstname". A key spelled otherwise would read as missing.
    engine::ValueMap player;
    player["userID"] = engine::Value("g-55");
    player["image"] = engine::Value("https://g/p.png");
    player["name"] = engine::Value("Gee Pee");
    player["firstname"] = engine::Value("Gee");
    player["lastname"] = engine::Value("Pee & Co");
    player["Gender"] = engine::Value("male");
    player["email"] = engine::Value("gp@example.com");
    // "Location" missing: reads as empty.
    client->uploadGooglePlayProfile(player);
    EXPECT_EQ(profile()->getUserName(), "Gee Pee");
    EXPECT_EQ(profile()->getLastName(), "Pee & Co");
    EXPECT_EQ(profile()->getLocation(), "");
    EXPECT_EQ(profile()->getPicture(), "https://g/p.png");
    EXPECT_EQ(stored(), profile()->toJson());
    // An empty location is still sent as a field without a value. The fields from gp_id on set
    // this body apart from the ordinary update, which has fb_id and the push ids instead.
    const std::string body = "gameId=" + kGameId +
                             "&firstName=Gee&lastName=Pee%20%26%20Co&email=gp%40example.com&picture=https%3A%2F%2Fg%2Fp.png"
                             "&userName=Gee%20Pee&gender=male&location=&gp_id=g-55&gp_token=playgames_token";
    // The line names the fields with the length of each, not the player's data.
    EXPECT_TRUE(driver->hasLog("Google Play: gameId=<24 bytes>&firstName=<3 bytes>&lastName=<8 bytes>&email=<14 bytes>"
                               "&picture=<15 bytes>&userName=<7 bytes>&gender=<4 bytes>&location=<0 bytes>"
                               "&gp_id=<4 bytes>&gp_token=<15 bytes>"));
    // The lengths in the expected line count the text before escaping: "Pee & Co" is 8 bytes,
    // though it takes 14 when escaped. Some of these pieces are in escaped form, since that is how
    // they would appear if the request body itself were logged.
    for (const char* personal : {"Gee", "gp%40example.com", "g-55", "https%3A"})
        EXPECT_FALSE(driver->hasLog(personal)) << personal;
    EXPECT_TRUE(driver->hasLog("Making profile update request"));
    ASSERT_TRUE(settle());
    const auto updates = server->arrivalsAt(path("user"));
    ASSERT_EQ(updates.size(), 2u);
    int googlePlay = 0, plain = 0;
    // Two updates go to the same path and the test does not rely on which comes first, so it sorts
    // them by content. One has to match the Google Play body exactly and carry no user agent. The
    // other is known by its fb_id field and does carry one.
    for (const Arrival& a : updates) {
        if (a.body == body) {
            ++googlePlay;
            EXPECT_FALSE(a.hasUserAgent);
        } else if (a.params.count("fb_id") == 1) {
            ++plain;
            EXPECT_EQ(a.userAgent, kAgent);
        }
    }
    // With two arrivals in total, one of each kind means that neither update was sent twice or
    // left out.
    EXPECT_EQ(googlePlay, 1);
    EXPECT_EQ(plain, 1);
}

}  // namespace
