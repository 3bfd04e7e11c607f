// The toolkit over the simulated network, as the desktop game runs it:
// logins, the player's details, the page like and a friend request, with the
// network's delays run by scheduler frames.
#include "tests/game/quorl/SocialTestSupport.h"

#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/facebook/WebDialog.h"
#include "engine/app/Scheduler.h"
#include "services/social/SimulatedSocialNetwork.h"

using quorl::facebook::GraphObject;
using quorl::facebook::Request;
using quorl::facebook::RequestDialogBuilder;
using quorl::facebook::Session;
using services::SimulatedSocialNetwork;
using services::SimulatedSocialSettings;
using Lines = std::vector<std::string>;

namespace {

// Runs the real session and request code against a network that answers only as scheduler frames
// pass. Each test calls start with its settings, acts, then advances time and reads what the
// callbacks stored.
class SocialSimulatedFlow : public ::testing::Test {
protected:
    // The simulated network reports a new session in; one reported earlier
    // in this process is replaced (with the toolkit's assertion).
    void start(SimulatedSocialSettings settings) {
        auto owned = std::make_unique<SimulatedSocialNetwork>(std::move(settings), &scheduler);
        network = owned.get();
        // The network and the platform half must both be in place before Session::start, which
        // makes the network report the session.
        services::SocialNetwork::setInstance(std::move(owned));
        quorl::facebook::Platform::setInstance(std::make_unique<quorl::facebook::ServicePlatform>());
        Session::start();
        session = Session::getActiveSession();
        ASSERT_NE(session, nullptr);
        // Set after the start, so the state reported at creation is not recorded and states holds
        // later changes only.
        session->setStatusCallback([this](Session* s, quorl::facebook::SessionError*) { states.push_back(s->getState()); });
    }
    void TearDown() override {
        // The session outlives this fixture and the callback captures this, so it has to be
        // removed here. The pointer is still null if start stopped early.
        if (session) session->setStatusCallback(nullptr);
        quorl::facebook::Platform::setInstance(nullptr);
        services::SocialNetwork::setInstance(nullptr);
    }
    void advance(float seconds) {
        // Turns seconds into frames, adding 0.5 so that a product slightly below a whole number is
        // not cut down by one: advance(1) runs 60 frames of 1/60 second.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            scheduler.beginFrame();
            scheduler.update(1.0f / 60);
        }
    }

    engine::AutoreleasePool pool;
    engine::LogCapture logs;
    // The network is given this scheduler's address. TearDown drops the network before the members
    // are destroyed, so the address stays valid for as long as it is used.
    engine::Scheduler scheduler;
    SimulatedSocialNetwork* network = nullptr;
    Session* session = nullptr;
    std::vector<int> states;
};

}  // namespace

TEST_F(SocialSimulatedFlow, StoredLoginReopensSilentlyAndTheDetailsArrive) {
    SimulatedSocialSettings settings;
    settings.storedLogin = true;
    settings.likesPage = true;
    start(settings);
    EXPECT_EQ(session->getState(), Session::CREATED_TOKEN_LOADED);

    session->open(false, {}, 3, 3);
    // The open call itself reports nothing; both state changes come with the frames that follow.
    EXPECT_TRUE(states.empty());
    advance(1);
    EXPECT_EQ(states, (std::vector<int>{Session::OPENING, Session::OPENED}));
    EXPECT_TRUE(session->isOpened());
    EXPECT_TRUE(session->hasPermission("user_likes"));

    std::string first, city, picture;
    int error = -1;
    engine::ValueMap fields;
    fields["fields"] = engine::Value("id,name,email,gender,last_name,first_name,picture,location");
    // The callback writes to locals of the test, so it must run before the test ends; the advance
    // below sees to that. Nested details such as the city are read by slash path.
    Request::create("/me", fields, Request::GET, [&](int e, GraphObject* user) {
        error = e;
        first = user->getString("first_name");
        city = user->getString("location/name");
        picture = user->getString("picture/data/url");
    })->execute();
    std::size_t liked = 0;
    Request::create("/me/likes/123456789012345", engine::ValueMap(), Request::GET, [&](int e, GraphObject* answer) {
        // The list is read only on success. With likesPage set, the answer's data holds one entry,
        // so the size doubles as a yes or no.
        if (e == 0) liked = answer->getPropertyAsList<GraphObject>("data").size();
    })->execute();
    advance(1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(first, "Dana");
    EXPECT_EQ(city, "Springfield");
    EXPECT_EQ(picture, "https://example.com/zarketa/player.png");
    EXPECT_EQ(liked, 1u);
    EXPECT_TRUE(Request::getPendingRequests().empty());
}

TEST_F(SocialSimulatedFlow, RefusedLoginEndsClosedAndRequestsFail) {
    SimulatedSocialSettings settings;
    settings.acceptLogin = false;
    start(settings);
    session->open(true, {"email", "user_location", "user_likes"}, 3, 0);
    advance(1);
    // A refused login still passes through OPENING before it ends as failed.
    EXPECT_EQ(states, (std::vector<int>{Session::OPENING, Session::CLOSED_LOGIN_FAILED}));
    EXPECT_TRUE(session->isClosed());

    // Starts at 0, the success code, so the value checked below can only have come from the
    // callback. A request without a login is still answered, with an error.
    int error = 0;
    Request::requestForPostScore(10, [&](int e, bool) { error = e; })->execute();
    advance(1);
    EXPECT_EQ(error, services::kSocialNotLoggedIn);
}

TEST_F(SocialSimulatedFlow, FriendRequestDialogGivesRequestIdAndRecipients) {
    start(SimulatedSocialSettings());
    session->open(true, {"email"}, 3, 0);
    advance(1);
    ASSERT_TRUE(session->isOpened());

    std::string requestId;
    Lines recipients;
    auto* builder = new RequestDialogBuilder();
    builder->setTitle("Free coins")->setMessage("Play with me")->setCallback(
        [&](int, const std::string& id, const Lines& to) {
            requestId = id;
            recipients = to;
        });
    builder->build()->show();
    // Gives up the test's reference before the dialog is answered, so the shown dialog must not
    // need the builder and has to keep the callback itself.
    builder->release();
    advance(1);
    EXPECT_FALSE(requestId.empty());
    EXPECT_EQ(recipients, (Lines{"100000000000011", "100000000000012", "100000000000013"}));

    // Changes the running network, so the next dialog is cancelled while the session stays open.
    network->settings().sendDialogs = false;
    // A mark that differs from the expected result, so the final check also proves that the
    // callback ran for the cancelled dialog.
    requestId = "?";
    builder = new RequestDialogBuilder();
    builder->setCallback([&](int, const std::string& id, const Lines&) { requestId = id; });
    builder->build()->show();
    builder->release();
    advance(1);
    EXPECT_EQ(requestId, "") << "a cancelled dialog sends nothing";
}
