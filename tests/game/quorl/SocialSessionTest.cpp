// The session follows what the platform reports; native calls only forward.
#include "tests/game/quorl/SocialTestSupport.h"

#include "Classes/quorl/facebook/Session.h"

#include <cstdlib>
#include <cstdio>

using quorl::facebook::Session;
using quorl::facebook::SessionError;
using engine::LogCapture;
using social_test::SocialFixture;
using Lines = std::vector<std::string>;

namespace {

class SocialSession : public SocialFixture {};

}  // namespace

// Uses plain TEST and not the fixture, whose SetUp would start a session and spoil the condition
// being tested.
TEST(SocialSessionFresh, AskingBeforeThePlatformReportedInAssertsAndGivesNull) {
    // A process of its own, so that no session has reported in yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Checks made in the child process would not reach the parent, so the outcome travels as the
    // exit code, 0 for success. _Exit ends the child without running static destructors.
    EXPECT_EXIT(
        {
            LogCapture logs;
            Session* session = Session::getActiveSession();
            const bool asserted = logs.contains("Assert failed: Try to get activeSession before it is initialized ?");
            std::_Exit(session == nullptr && asserted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The scripted network reports its startState from inside start, so the state and permissions must
// be filled in before Session::start is called.
TEST(SocialSessionFresh, StoredLoginReportsCreatedTokenLoaded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // All conditions are folded into one exit code. A loaded token is state 2, which is neither
    // opened nor closed: the session still has to be opened before use.
    EXPECT_EXIT(
        {
            auto owned = std::make_unique<social_test::ScriptedNetwork>();
            owned->startState = Session::CREATED_TOKEN_LOADED;
            owned->startPermissions = {"user_likes"};
            services::SocialNetwork::setInstance(std::move(owned));
            LogCapture logs;
            Session::start();
            Session* s = Session::getActiveSession();
            const bool ok = s && s->getState() == 2 && !s->isOpened() && !s->isClosed() &&
                            s->hasPermission("user_likes") && !s->hasPermission("email") &&
                            s->getAppId() == "100000000000000" && logs.assertions().empty() &&
                            logs.contains("Session::init - state = CREATED_TOKEN_LOADED, appid = 100000000000000") &&
                            logs.contains("Session::init - permissions = [user_likes]");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SocialSession, OpenAndStateFlagsFollowEveryState) {
    struct Case {
        int state;
        const char* name;
        bool opened, closed;
    };
    // States 4 and 5 count as opened, 6 and 7 as closed, and 1 to 3 as neither, so a session that
    // is not opened is not necessarily closed.
    const Case cases[] = {
        {1, "CREATED", false, false},          {2, "CREATED_TOKEN_LOADED", false, false},
        {3, "OPENING", false, false},          {4, "OPENED", true, false},
        {5, "OPENED_TOKEN_UPDATED", true, false}, {6, "CLOSED_LOGIN_FAILED", false, true},
        {7, "CLOSED", false, true},
    };
    // Fetched once and used for the whole table: updates change this object in place and do not
    // replace it.
    Session* session = Session::getActiveSession();
    ASSERT_NE(session, nullptr);
    for (const Case& c : cases) {
        social_test::reportState(c.state, {});
        EXPECT_EQ(session->getState(), c.state);
        EXPECT_EQ(session->isOpened(), c.opened) << c.name;
        EXPECT_EQ(session->isClosed(), c.closed) << c.name;
        EXPECT_TRUE(logs.contains(std::string("Session::updateState - state = ") + c.name));
    }
    // None of the seven valid states may raise the assertion that is kept for values out of range.
    EXPECT_TRUE(logs.assertions().empty());
}

TEST_F(SocialSession, StateUpdatesReplacePermissionsAndCallTheCallbackOnce) {
    Session* session = Session::getActiveSession();
    int calls = 0;
    Session* seen = nullptr;
    // Starts as a non-null address that is never dereferenced, so that finding nullptr later
    // proves the callback was given null.
    SessionError* error = reinterpret_cast<SessionError*>(&calls);
    session->setStatusCallback([&](Session* s, SessionError* e) {
        ++calls;
        seen = s;
        error = e;
    });
    social_test::reportState(Session::OPENED, {"email", "user_likes"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, session);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(session->getPermissions(), (Lines{"email", "user_likes"}));
    EXPECT_TRUE(session->hasPermission("email"));
    // Permission names are compared with case, so Email does not match email.
    EXPECT_FALSE(session->hasPermission("Email"));
    EXPECT_TRUE(logs.contains("Session::updateState - permissions = (email,user_likes)"));

    // The new list leaves out email, which must then be gone: a report replaces the permissions
    // and does not add to them.
    social_test::reportState(Session::OPENED_TOKEN_UPDATED, {"user_likes"});
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(session->hasPermission("email"));

    // With the callback removed the count stays at 2, yet the state must still move to CLOSED.
    // Removing it also matters because the session outlives the locals it refers to.
    session->setStatusCallback(nullptr);
    social_test::reportState(Session::CLOSED, {});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(session->getState(), Session::CLOSED);
}

TEST_F(SocialSession, CallbackMayRemoveItselfWhileItRuns) {
    Session* session = Session::getActiveSession();
    int calls = 0;
    session->setStatusCallback([&calls, session](Session*, SessionError*) {
        ++calls;
        // Clears the slot this very function was stored in. The session must keep the running
        // function alive until it returns, or its captures would be destroyed under it.
        session->setStatusCallback(nullptr);
    });
    social_test::reportState(Session::OPENED, {});
    social_test::reportState(Session::CLOSED, {});
    EXPECT_EQ(calls, 1);
}

TEST_F(SocialSession, OperationsForwardToThePlatformAndChangeNoState) {
    Session* session = Session::getActiveSession();
    // The session is shared by all tests in the process, so its state is set to a known value
    // before the check that nothing changes it.
    social_test::reportState(Session::CREATED, {});
    session->open(true, {"email", "user_location", "user_likes"}, 3, 0);
    session->open(false, {}, 3, 3);
    session->requestReadPermissions({"user_friends"});
    session->requestPublishPermissions({"publish_actions"});
    session->close();
    // Each entry reads as mode, audience, behavior and number of permissions: "ui 3 0 3" is a
    // login with UI, audience 3, behavior 0 and three permissions.
    EXPECT_EQ(network->opens, (Lines{"ui 3 0 3", "silent 3 3 0"}));
    EXPECT_EQ(network->readPermissions, Lines{"user_friends"});
    EXPECT_EQ(network->publishPermissions, Lines{"publish_actions"});
    EXPECT_EQ(network->closes, 1);
    EXPECT_EQ(session->getState(), Session::CREATED) << "the outcome arrives later as a state update";
}

TEST_F(SocialSession, OutOfRangeStatesAreReportedAndLoggedSafely) {
    Session* session = Session::getActiveSession();
    // Covers the value just below the first valid state, one far above the last and a negative
    // one; none of them may be used to index the state names.
    social_test::reportState(0, {});
    social_test::reportState(99, {});
    social_test::reportState(-1, {});
    EXPECT_EQ(logs.assertions(), (Lines{"Invalid state", "Invalid state", "Invalid state"}));
    EXPECT_TRUE(logs.contains("Session::updateState - state = INVALID"));
    EXPECT_FALSE(session->isOpened());
    EXPECT_FALSE(session->isClosed());
}

// A second report-in raises the assertions, and the session callers hold
// stays valid: it is the same one, with the new state and permissions.
TEST_F(SocialSession, ASecondReportInUpdatesTheSessionCallersHoldWithAssertions) {
    Session* held = Session::getActiveSession();
    ASSERT_NE(held, nullptr);
    int calls = 0;
    held->setStatusCallback([&](Session*, quorl::facebook::SessionError*) { ++calls; });
    // Breaks two rules at once, as a session already exists and the application ID is empty. Both
    // assertions are logged, in this order, and the update still goes through.
    Session::initActiveSession(Session::CREATED, "", {"a", "b"});
    EXPECT_EQ(logs.assertions(), (Lines{"It must be null", "Application ID must not be empty"}));
    EXPECT_TRUE(logs.contains("Session::init - permissions = [a,b]"));
    EXPECT_EQ(Session::getActiveSession(), held);
    EXPECT_EQ(held->getPermissions(), (Lines{"a", "b"}));
    social_test::reportState(Session::OPENED, {"email"});
    EXPECT_TRUE(held->isOpened());
    // Exactly one call: the second report-in does not run the callback, and the state change after
    // it does.
    EXPECT_EQ(calls, 1) << "the status callback was lost";
    held->setStatusCallback(nullptr);
    // Puts the application ID back for later tests, because the session lives on in this process
    // and the scores request builds its path from that ID.
    Session::initActiveSession(Session::CREATED, "100000000000000", {});
}
