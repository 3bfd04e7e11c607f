// The social login manager over the simulated social network: the silent
// reopen, the interactive login and its one announcement, and the first
// social login's whole chain against the reference service.
#include "OnlineTestSupport.h"

#include <rapidjson/document.h>

namespace {

using online::EventCounter;
using quorl::facebook::Session;
using services::SimulatedSocialNetwork;

class FBManagerTest : public online::OnlineTest {
protected:
    // The base fixture comes up first, then the scripted server, whose address has to be set
    // before a test creates the profile manager.
    void SetUp() override {
        OnlineTest::SetUp();
        server = std::make_unique<online::ScriptedServer>();
        KovaniProfileManager::setBaseUrl(server->baseUrl());
    }
    // Reverse order of SetUp: the base fixture is taken down while the server still exists.
    void TearDown() override {
        OnlineTest::TearDown();
        server.reset();
    }

    // Picks the network's recorded calls of one kind, in the order they were made. The result is a
    // copy, so a test has to ask again after settle() to see newer calls.
    std::vector<SimulatedSocialNetwork::Call> callsOf(const std::string& kind) const {
        std::vector<SimulatedSocialNetwork::Call> out;
        for (const auto& call : network->getCalls()) {
            if (call.kind == kind) out.push_back(call);
        }
        return out;
    }

    std::unique_ptr<online::ScriptedServer> server;
};

TEST_F(FBManagerTest, StoredLoginIsReopenedWithoutADialogAndAnnouncesNothing) {
    // Must be set before startSession(), because the session shows CREATED_TOKEN_LOADED right
    // after its start and init() acts on that state.
    network->settings().storedLogin = true;
    Session* session = startSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->getState(), Session::CREATED_TOKEN_LOADED);
    // The counter is made before the session is opened, so an event sent at any point of the
    // opening would be counted.
    EventCounter complete("FB_LOGIN_COMPLETE_EVENT");

    FBManager::getInstance()->init();
    const auto opens = callsOf("open");
    ASSERT_EQ(opens.size(), 1u);
    // No dialog and no permissions asked for: this is what makes the opening silent. The
    // initial-login flag stays false, so the opening is not treated as a new login.
    EXPECT_FALSE(opens[0].allowLoginUI);
    EXPECT_TRUE(opens[0].permissions.empty());
    EXPECT_FALSE(FBManager::isInitialLogin());

    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(complete.count, 0);
    EXPECT_TRUE(callsOf("request").empty());  // no details fetched
    EXPECT_FALSE(driver->hasLog("Doing after FB login"));
    // Even the profile manager is not created, so a silent reopen starts no traffic with the
    // profile service.
    EXPECT_FALSE(KovaniProfileManager::hasInstance());
}

TEST_F(FBManagerTest, InitWithoutAStoredLoginDoesNothing) {
    Session* session = startSession();
    ASSERT_EQ(session->getState(), Session::CREATED);
    // With the session in plain CREATED there is no token to reopen with, so init() makes no open
    // call and the state stays as it was.
    FBManager::getInstance()->init();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(callsOf("open").empty());
    EXPECT_EQ(session->getState(), Session::CREATED);
}

TEST_F(FBManagerTest, LoginDoesNothingWhileAStoredLoginWaitsOrTheSessionIsOpen) {
    network->settings().storedLogin = true;
    Session* session = startSession();
    // A loaded token is left for init() to use. login() neither opens a dialog nor sets the
    // initial-login flag, which would make the later reopening announce itself.
    FBManager::getInstance()->login();
    EXPECT_TRUE(callsOf("open").empty());
    EXPECT_FALSE(FBManager::isInitialLogin());

    FBManager::getInstance()->init();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(session->isOpened());
    FBManager::getInstance()->login();
    EXPECT_EQ(callsOf("open").size(), 1u);  // only the silent reopen
    EXPECT_FALSE(FBManager::isInitialLogin());
}

TEST_F(FBManagerTest, InteractiveLoginFetchesDetailsAndAnnouncesItselfOnce) {
    UserProfile::getInstance()->setID("known-1");
    Session* session = startSession();
    EventCounter complete("FB_LOGIN_COMPLETE_EVENT");
    FBManager::getInstance()->login();
    const auto opens = callsOf("open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_TRUE(opens[0].allowLoginUI);
    // The vectors are compared in order, so reordering the permissions in the manager fails this
    // check too.
    EXPECT_EQ(opens[0].permissions, (std::vector<std::string>{"email", "user_location", "user_likes"}));
    // login() sets the flag at once, before the session has opened. The opening then finds it set,
    // announces the login and clears it.
    EXPECT_TRUE(FBManager::isInitialLogin());

    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(complete.count, 1);
    EXPECT_FALSE(FBManager::isInitialLogin());
    const auto requests = callsOf("request");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "/me");
    EXPECT_EQ(requests[0].method, 0);
    EXPECT_EQ(requests[0].params.at("fields").asString(), "id,name,email,gender,last_name,first_name,picture,location");
    // The answer to the /me request has reached the user profile, so the fetch was carried through
    // and not just sent.
    EXPECT_EQ(UserProfile::getInstance()->getFacebookID(), network->settings().playerId);

    // Later status changes announce nothing.
    session->requestReadPermissions({"user_friends"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(session->getState(), Session::OPENED_TOKEN_UPDATED);
    session->close();
    ASSERT_TRUE(settle());
    EXPECT_EQ(complete.count, 1);
    EXPECT_EQ(callsOf("request").size(), 1u);
}

TEST_F(FBManagerTest, RefusedLoginAnnouncesNothingAndTheNextOpeningStillCounts) {
    network->settings().acceptLogin = false;
    Session* session = startSession();
    EventCounter complete("FB_LOGIN_COMPLETE_EVENT");
    FBManager::getInstance()->login();
    ASSERT_TRUE(settle());
    EXPECT_EQ(session->getState(), Session::CLOSED_LOGIN_FAILED);
    EXPECT_EQ(complete.count, 0);
    // A refusal leaves the flag set, because it is the opening that clears it. The attempt still
    // counts as unfinished.
    EXPECT_TRUE(FBManager::isInitialLogin());
    EXPECT_TRUE(callsOf("request").empty());

    network->settings().acceptLogin = true;
    // The same session object is used again after its failure. Two logins were started, but one
    // opening gives one announcement.
    FBManager::getInstance()->login();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(complete.count, 1);
    EXPECT_FALSE(FBManager::isInitialLogin());
}

TEST_F(FBManagerTest, LogoutClosesTheSession) {
    Session* session = startSession();
    FBManager::getInstance()->login();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(session->isOpened());
    FBManager::getInstance()->logout();
    ASSERT_TRUE(settle());
    // CLOSED, not CLOSED_LOGIN_FAILED: the state tells an ended session from a refused one.
    EXPECT_EQ(session->getState(), Session::CLOSED);
}

TEST_F(FBManagerTest, FirstSocialLoginRunsUpToTheScoreUploadWithTheBestScore) {
    startReferenceService();
    // Stored before any login, so the score upload at the end of the chain finds 4321 as the best
    // score.
    engine::UserDefault::getInstance()->setIntegerForKey("highscore", 4321);
    KovaniProfileManager::setKovaniInitialized(true);
    KovaniProfileManager::getInstance();  // anonymous profile, then login
    // The anonymous profile has to be finished before the social login starts; otherwise there
    // would be no ID to compare with afterwards.
    ASSERT_TRUE(settle());
    const std::string anonymousId = UserProfile::getInstance()->getID();
    ASSERT_FALSE(anonymousId.empty());

    Session* session = startSession();
    EventCounter complete("FB_LOGIN_COMPLETE_EVENT");
    EventCounter details("FB_PROFILE_UPDATED_EVENT");
    // All three counters exist before login(), since the whole chain runs inside the single
    // settle() below. Each step has to be announced exactly once.
    EventCounter uploaded("SCORES_UPLOADED_EVENT");
    FBManager::getInstance()->login();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(session->isOpened());
    EXPECT_EQ(complete.count, 1);
    EXPECT_EQ(details.count, 1);
    EXPECT_EQ(uploaded.count, 1);

    const auto& player = network->settings();
    const UserProfile* p = UserProfile::getInstance();
    // The social login adds its details to the anonymous profile and keeps that profile's ID, so
    // the player does not become a second user.
    EXPECT_EQ(p->getID(), anonymousId);
    EXPECT_EQ(p->getFacebookID(), player.playerId);
    EXPECT_EQ(p->getUserName(), player.name);
    EXPECT_EQ(p->getFirstName(), player.firstName);
    EXPECT_EQ(p->getLastName(), player.lastName);
    EXPECT_EQ(p->getEmail(), player.email);
    EXPECT_EQ(p->getGender(), player.gender);
    EXPECT_EQ(p->getLocation(), player.location);
    EXPECT_EQ(p->getPicture(), player.picture);
    // The saved text equals the profile in memory, so it was saved after the last of these fields
    // had been filled in.
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("UserProfile", ""), p->toJson());
    EXPECT_TRUE(waitFor([&] { return network->getPostedScore() == 4321; }));  // the graph got it too

    // The service now lists the player under the social name with the best score.
    int rank = -1;
    std::vector<std::pair<std::string, std::string>> rows;
    EventCounter pages("LEADERBOARD_FETCHED_EVENT");
    // The event carries a pointer to the parsed answer. Rank and rows are copied out during the
    // event, so the checks after settle() do not depend on how long that document lives. In each
    // row the name comes first, then the score as text.
    pages.onEvent = [&](engine::EventCustom* event) {
        auto& doc = *static_cast<rapidjson::Document*>(event->getUserData());
        rank = doc["rank"].GetInt();
        for (auto& row : doc["leaderboard"].GetArray()) rows.emplace_back(row[0].GetString(), row[1].GetString());
    };
    KovaniProfileManager::getInstance()->fetchLeaderboard(0, 8);
    ASSERT_TRUE(settle());
    EXPECT_EQ(rank, 1);
    // This player is the only one listed, which is why the rank is 1 and there is one row. The
    // score is compared as the string "4321".
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::make_pair(player.name, std::string("4321")));
}

}  // namespace
