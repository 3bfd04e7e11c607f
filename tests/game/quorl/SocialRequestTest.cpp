// Graph requests: codes, the pending list, completions and the ready-made requests.
#include "tests/game/quorl/SocialTestSupport.h"

#include "Classes/quorl/facebook/GraphObject.h"
#include "Classes/quorl/facebook/Request.h"

using quorl::facebook::GraphObject;
using quorl::facebook::GraphRequest;
using quorl::facebook::GraphScore;
using quorl::facebook::GraphUser;
using quorl::facebook::Request;
using social_test::answerRequest;
using Lines = std::vector<std::string>;

namespace {

class SocialRequest : public social_test::SocialFixture {
protected:
    // Each test answers what it sent: callbacks refer to its locals.
    void TearDown() override {
        // This runs before the base class removes the network. The pending list is shared by the
        // whole process, so a request left in it would keep a callback that refers to the dead
        // locals of this test and would upset the counts of the next one.
        EXPECT_TRUE(Request::getPendingRequests().empty());
        SocialFixture::TearDown();
    }
    // Needs at least one sent request. The reference points into a growing vector, so use it at
    // once and do not hold it across another execute.
    const social_test::ScriptedNetwork::Sent& last() const { return network->requests.back(); }
};

// Lets a test write its parameters as a braced list; params({}) gives an empty map. The key in
// each pair is const to match the map's own element type.
engine::ValueMap params(std::initializer_list<std::pair<const std::string, engine::Value>> entries) {
    return engine::ValueMap(entries);
}

}  // namespace

TEST_F(SocialRequest, CodesCountUpAndThePendingListHoldsEachRequestUntilItsCallbackHasRun) {
    ASSERT_TRUE(Request::getPendingRequests().empty());
    int firstCalls = 0, secondCalls = 0;
    Request* first = Request::create("me", params({}), Request::GET, [&](int, GraphObject*) { ++firstCalls; });
    Request* second = Request::create("me/friends", params({}), Request::GET, [&](int, GraphObject*) { ++secondCalls; });
    first->execute();
    second->execute();
    ASSERT_EQ(network->requests.size(), 2u);
    // Codes are compared with each other and not with fixed numbers, so the test does not depend
    // on how many requests ran earlier in the process.
    const long a = network->requests[0].code, b = network->requests[1].code;
    EXPECT_EQ(b, a + 1);
    // The number logged is the size of the pending list with the new request already in it, hence
    // 1 and then 2.
    EXPECT_TRUE(logs.contains("Request::execute - executing 1 request(s)"));
    EXPECT_TRUE(logs.contains("Request::execute - executing 2 request(s)"));
    EXPECT_EQ(Request::getPendingRequests().size(), 2u);

    // Completions come in any order and are matched by code.
    answerRequest(b, 0, "{}");
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(firstCalls, 0);
    // The fixture's pool still owns the request, so its pointer can be compared after the list has
    // dropped it.
    EXPECT_FALSE(Request::getPendingRequests().contains(second));
    EXPECT_TRUE(Request::getPendingRequests().contains(first));

    // A code nobody waits for (or one already answered) changes nothing.
    answerRequest(b, 0, "{}");
    // The offset of 1000 lies far past the two codes in use, so no pending request can match it.
    answerRequest(a + 1000, 0, "{}");
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(Request::getPendingRequests().size(), 1u);

    // The high 32 bits of a code are not looked at.
    answerRequest(a + (7L << 32), 0, "{}");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(Request::getPendingRequests().empty());
}

TEST_F(SocialRequest, PendingListKeepsARequestAliveAfterTheCallerLetGo) {
    int calls = 0;
    std::string name;
    {
        // An inner pool stands in for one frame of the game. The locals used by the callback are
        // declared outside it, since the callback runs after the block has ended.
        engine::AutoreleasePool frame;
        Request::create("me", params({}), Request::GET, [&](int, GraphObject* user) {
            ++calls;
            name = user->getString("name");
        })->execute();
    }  // the frame's pool is drained: only the pending list holds the request
    ASSERT_EQ(Request::getPendingRequests().size(), 1u);
    // A count of 1 shows that the pool's reference is gone and the list's own remains; without
    // that one the request would have been destroyed before its answer came.
    EXPECT_EQ(Request::getPendingRequests().front()->getReferenceCount(), 1u);
    answerRequest(last().code, 0, R"({"name":"Ada"})");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(name, "Ada");
    EXPECT_TRUE(Request::getPendingRequests().empty());
}

TEST_F(SocialRequest, CallbackMayExecuteANewRequestWhileItRuns) {
    // Declared ahead of the lambda, which captures it by reference: the pointer is assigned when
    // create returns, well before the callback reads it.
    Request* outer = nullptr;
    bool outerPendingInside = false;
    long innerCode = 0;
    int innerCalls = 0;
    outer = Request::create("me", params({}), Request::GET, [&](int, GraphObject*) {
        outerPendingInside = Request::getPendingRequests().contains(outer);
        // This adds an entry to the pending list while the outer entry is still being completed,
        // so the completion code must cope with the list growing during the callback.
        Request::create("me/likes/1", params({}), Request::GET, [&](int, GraphObject*) { ++innerCalls; })->execute();
        innerCode = last().code;
    });
    outer->execute();
    const long outerCode = last().code;
    answerRequest(outerCode, 0, "{}");
    EXPECT_TRUE(outerPendingInside) << "the finished request leaves the list only after its callback returns";
    EXPECT_EQ(innerCode, outerCode + 1);
    // The one left is the inner request: finishing the outer one must remove that entry and not
    // simply the newest.
    EXPECT_EQ(Request::getPendingRequests().size(), 1u);
    answerRequest(innerCode, 0, "{}");
    EXPECT_EQ(innerCalls, 1);
    EXPECT_TRUE(Request::getPendingRequests().empty());
}

TEST_F(SocialRequest, AnAnswerThatIsNotJsonGivesANullValue) {
    struct Case {
        const char* text;
        bool null;
    };
    // A truncated object counts as unreadable, while an array is accepted as well as an object.
    const Case cases[] = {{"not json", true}, {"", true}, {"{\"a\":", true}, {"[1,2]", false}, {"{}", false}};
    for (const Case& c : cases) {
        bool isNull = false;
        int error = -1;
        Request::create("me", params({}), Request::GET, [&](int e, GraphObject* answer) {
            error = e;
            isNull = answer->getValue().isNull();
        })->execute();
        // The callback reads the answer without a null check, so even unreadable text must arrive
        // as an object, one that holds a null value. Error 5 is sent with good and bad text alike
        // to show that parsing does not alter it.
        answerRequest(last().code, 5, c.text);
        EXPECT_EQ(isNull, c.null) << c.text;
        EXPECT_EQ(error, 5) << "the error code is passed on unchanged";
    }
    // The answer's line shows its shape, never its content.
    EXPECT_TRUE(logs.contains("RequestService::complete - Result = (not a JSON object or array, 8 bytes)"));
}

TEST_F(SocialRequest, ExecutingAPendingRequestAssertsAndSendsItAgain) {
    int calls = 0;
    Request* request = Request::create("me", params({}), Request::GET, [&](int, GraphObject*) { ++calls; });
    request->execute();
    // The assertion is only logged here and execution goes on, so the same request enters the list
    // a second time and is sent under a second code.
    request->execute();
    EXPECT_EQ(logs.assertions(), Lines{"Fix me"});
    EXPECT_EQ(Request::getPendingRequests().size(), 2u);
    ASSERT_EQ(network->requests.size(), 2u);
    answerRequest(network->requests[0].code, 0, "{}");
    answerRequest(network->requests[1].code, 0, "{}");
    // At least one call is required; the test leaves open whether the second answer calls back
    // too. What must hold is that both entries leave the list.
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(Request::getPendingRequests().empty());
}

TEST_F(SocialRequest, ParametersAndMethodReachThePlatform) {
    Request::create("/me", params({{"fields", engine::Value("id,name,email")}}), Request::GET, nullptr)->execute();
    EXPECT_EQ(last().name, "/me");
    // The platform gets the method as a plain number: 0 for GET here and 2 for DELETE below. These
    // values must stay in step with what the network expects.
    EXPECT_EQ(last().method, 0);
    EXPECT_EQ(last().params.at("fields").asString(), "id,name,email");
    // With a path alone, create falls back to GET, no parameters and no callback.
    Request* plain = Request::create("me/feed");
    EXPECT_EQ(plain->getMethod(), Request::GET);
    EXPECT_TRUE(plain->getParams().empty());
    EXPECT_FALSE(plain->getCallback());
    // Setters work until execute is called, which is when the path and method are handed to the
    // network.
    plain->setMethod(Request::DELETE);
    plain->setGraphPath("123");
    plain->execute();
    EXPECT_EQ(last().name, "123");
    EXPECT_EQ(last().method, 2);
    // Both requests must be answered for TearDown to find the list empty. Looping over the sent
    // requests is possible because neither has a callback that could send another and move the
    // vector's elements.
    for (const auto& sent : network->requests) answerRequest(sent.code, 0, "{}");
}

TEST_F(SocialRequest, ReadyMadeRequestsSendTheirPathsAndParameters) {
    struct Case {
        Request* request;
        const char* path;
        int method;
        const char* param;
        const char* value;
    };
    // These requests are built but never executed, so nothing becomes pending. The scores path
    // starts with the application ID that the scripted network reported, which means a session
    // must exist before the table is made.
    const Case cases[] = {
        {Request::requestForMe(nullptr), "me", 0, nullptr, nullptr},
        {Request::requestForFriends(nullptr), "me/friends", 0, "fields", "id,name,installed,first_name,last_name"},
        {Request::requestForScores(nullptr), "100000000000000/scores", 0, nullptr, nullptr},
        {Request::requestForMyScore(nullptr), "me/score", 0, nullptr, nullptr},
        {Request::requestForPostScore(1500, nullptr), "me/scores", 1, "score", "1500"},
        {Request::requestForAppRequests(nullptr), "me/apprequests", 0, "fields",
         "action_type,application,from,to,message,data,object.id,object.title,object.type"},
        {Request::requestForDelete("42_7", nullptr), "42_7", 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request->getGraphPath(), c.path);
        EXPECT_EQ(c.request->getMethod(), c.method) << c.path;
        EXPECT_FALSE(c.request->getCallback()) << "an empty callback gives the request none: " << c.path;
        // A null param in the table means that the request must carry no parameters at all.
        if (c.param) {
            ASSERT_EQ(c.request->getParams().size(), 1u) << c.path;
            EXPECT_EQ(c.request->getParams().at(c.param).asString(), c.value);
            // The score was given as the number 1500 but must be sent as text, so the type is
            // checked as well as the content.
            EXPECT_EQ(c.request->getParams().at(c.param).getType(), engine::Value::Type::STRING);
        } else {
            EXPECT_TRUE(c.request->getParams().empty()) << c.path;
        }
    }
    EXPECT_TRUE(logs.assertions().empty());
}

TEST_F(SocialRequest, ReadyMadeAnswersBecomeTypedObjectsAndErrorsEmptyResults) {
    const std::string users = R"({"data":[{"id":"1","name":"A","installed":true,"score":7},{"id":"2","name":"B"}]})";

    int error = -1;
    std::vector<std::string> ids;
    Request::requestForFriends([&](int e, const engine::RefVector<GraphUser>& list) {
        error = e;
        ids.clear();
        for (GraphUser* u : list) ids.push_back(u->getId());
    })->execute();
    answerRequest(last().code, 0, users);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ids, (Lines{"1", "2"}));

    Request::requestForFriends([&](int e, const engine::RefVector<GraphUser>& list) {
        error = e;
        // Puts one mark in ids for each user received. The vector still holds two entries from the
        // first answer, so it ends up empty only if this callback ran and was given an empty list.
        ids.assign(list.size(), "?");
    })->execute();
    // The body is the same valid one with two users; only the error code differs from the first
    // answer.
    answerRequest(last().code, 3, users);
    EXPECT_EQ(error, 3);
    EXPECT_TRUE(ids.empty()) << "nothing is read from the answer of a failed request";

    GraphUser* me = nullptr;
    std::string myId;
    Request::requestForMe([&](int, GraphUser* user) {
        // The pointer is kept just to be compared with null later, while the ID is copied during
        // the callback because nothing here retains the user.
        me = user;
        if (user) myId = user->getId();
    })->execute();
    answerRequest(last().code, 0, R"({"id":"99","name":"Me"})");
    EXPECT_EQ(myId, "99");
    Request::requestForMe([&](int, GraphUser* user) { me = user; })->execute();
    // The first answer left a non-null pointer in me, so finding null afterwards proves that the
    // failed request did call back.
    answerRequest(last().code, 1, R"({"id":"99"})");
    EXPECT_EQ(me, nullptr);

    std::vector<long> scores;
    Request::requestForScores([&](int, const engine::RefVector<GraphScore>& list) {
        for (GraphScore* s : list) scores.push_back(s->getScore());
    })->execute();
    // 3000000000 does not fit in a signed 32-bit integer, so the score has to stay a long all the
    // way from the JSON.
    answerRequest(last().code, 0, R"({"data":[{"score":3000000000},{"score":12}]})");
    EXPECT_EQ(scores, (std::vector<long>{3000000000L, 12}));

    std::vector<std::string> requestIds;
    Request::requestForAppRequests([&](int, const engine::RefVector<GraphRequest>& list) {
        for (GraphRequest* r : list) requestIds.push_back(r->getId());
    })->execute();
    answerRequest(last().code, 0, R"({"data":[{"id":"r1"}]})");
    EXPECT_EQ(requestIds, Lines{"r1"});

    std::vector<bool> outcomes;
    // Both rounds send the same empty body, so success is decided by the error code alone: 0 adds
    // true for the post and the delete, 8 adds false for both.
    for (int e : {0, 8}) {
        Request::requestForPostScore(1500, [&](int, bool ok) { outcomes.push_back(ok); })->execute();
        EXPECT_EQ(last().params.at("score").asString(), "1500");
        answerRequest(last().code, e, "{}");
        Request::requestForDelete("x", [&](int, bool ok) { outcomes.push_back(ok); })->execute();
        answerRequest(last().code, e, "{}");
    }
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false, false}));
}
