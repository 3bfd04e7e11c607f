// The JNI half against a real JVM: the Java stand-ins record the static
// calls they receive and call the native entry points back.
#include "tests/jni/JvmSupport.h"

#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/facebook/WebDialog.h"
#include "engine/base/Ref.h"
#include "engine/platform/jni/JniHelper.h"
#include "engine/testing/LogCapture.h"
#include "jni/quorl/facebook/Helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quorl::facebook::GraphObject;
using quorl::facebook::Request;
using quorl::facebook::RequestDialogBuilder;
using quorl::facebook::Session;
using quorl::facebook::WebDialog;
using quorl::jni::Helper;

namespace {

using Lines = std::vector<std::string>;

// Counts over everything printed since the VM started, so a result means something only when
// compared with an earlier one. A line holding both words counts once.
int jniWarnings() {
    int n = 0;
    for (const std::string& line : jnitest::jvmOutput()) {
        if (line.find("WARNING") != std::string::npos || line.find("FATAL") != std::string::npos) ++n;
    }
    return n;
}

class SocialJni : public ::testing::Test {
protected:
    // Makes each test independent of those before it: calls left in the record are thrown away,
    // and the warning count is taken last so that output from earlier tests or from this set-up is
    // not charged to the test.
    void SetUp() override {
        jnitest::vm();
        jnitest::takeJavaCalls();
        _warnings = jniWarnings();
    }
    void TearDown() override {
        // -Xcheck:jni reports misuse (an unchecked exception, a leaked local
        // frame) as warnings: none may appear.
        EXPECT_EQ(jniWarnings(), _warnings) << "the JVM warned about JNI use";
    }

    // Members are destroyed in reverse order and after TearDown, so the pool goes last, and
    // anything printed during its destruction falls outside the warning check of this test.
    engine::AutoreleasePool _pool;
    engine::LogCapture _logs;
    int _warnings = 0;
};

// The request code Java received for the request just executed.
jlong executeAndCode(Request* request) {
    request->execute();
    return jnitest::lastRequestCode();
}

}  // namespace

TEST_F(SocialJni, StartWithStoredTokenReportsTheSessionIn) {
    // Whether a start came before depends on test order and filters, so the test keeps the answer
    // and adapts its log expectations to it. It passes both alone and after other tests.
    const bool startedBefore = jnitest::startSession(2, "123456789012345", {"user_likes"});
    EXPECT_EQ(jnitest::takeJavaCalls(), Lines{"Session.start"});

    Session* session = Session::getActiveSession();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->getState(), Session::CREATED_TOKEN_LOADED);
    EXPECT_EQ(session->getAppId(), "123456789012345");
    EXPECT_FALSE(session->isOpened());
    EXPECT_FALSE(session->isClosed());
    EXPECT_TRUE(session->hasPermission("user_likes"));
    EXPECT_FALSE(session->hasPermission("email"));
    // Permission names are compared with case: "user_likes" is held, "User_likes" is not.
    EXPECT_FALSE(session->hasPermission("User_likes"));

    EXPECT_TRUE(_logs.contains("quorl::jni::Helper::initializing ..."));
    EXPECT_TRUE(_logs.contains("Session::init - state = CREATED_TOKEN_LOADED, appid = 123456789012345"));
    EXPECT_TRUE(_logs.contains("Session::init - permissions = [user_likes]"));
    // A second report-in refreshes the cache and replaces the session, with
    // the two assertions; the first one raises none.
    EXPECT_EQ(_logs.contains("Assert failed: Try to init twice ???"), startedBefore);
    EXPECT_EQ(_logs.contains("Assert failed: It must be null"), startedBefore);

    // Every handle of the contract is cached, the share and tweet ones included.
    EXPECT_TRUE(Helper::_initialized);
    for (jclass cls : {Helper::jObjectClassID, Helper::jBundleClassID, Helper::jSessionClassID, Helper::jRequestClassID,
                       Helper::jWebDialogClassID, Helper::jStringClassID, Helper::jDialogClassID,
                       Helper::jTwitterClassID}) {
        EXPECT_NE(cls, nullptr);
    }
    for (jmethodID m : {Helper::jBundleConstructor, Helper::jBundlePutStringMethodID, Helper::jBundlePutBundleMethodID,
                        Helper::jBundlePutStringArrayMethodID, Helper::jRequestRequestMethodID,
                        Helper::jWebDialogShowMethodID, Helper::jDialogCanPresentShareDialogMethodID,
                        Helper::jDialogCanPresentShareActionDialogMethodID, Helper::jDialogPresentShareDialogMethodID,
                        Helper::jDialogPresentShareActionDialogMethodID, Helper::jTwitterTweetMethodID}) {
        EXPECT_NE(m, nullptr);
    }
}

TEST_F(SocialJni, OpenThenStateUpdatesReachTheStatusCallback) {
    jnitest::ensureStarted();
    Session* session = Session::getActiveSession();
    ASSERT_NE(session, nullptr);

    int calls = 0;
    Session* seen = nullptr;
    // Starts as a non-null marker that is never dereferenced. The later check for nullptr can then
    // pass only if the callback really wrote the value.
    quorl::facebook::SessionError* seenError = reinterpret_cast<quorl::facebook::SessionError*>(1);
    session->setStatusCallback([&](Session* s, quorl::facebook::SessionError* error) {
        ++calls;
        seen = s;
        seenError = error;
    });

    session->open(true, {"email", "user_location", "user_likes"}, 3, 0);
    session->open(false, {}, 3, 3);
    EXPECT_EQ(jnitest::takeJavaCalls(),
              (Lines{"Session.open true [email,user_location,user_likes] 3 0", "Session.open false [] 3 3"}));
    EXPECT_EQ(calls, 0) << "open returns at once; the outcome comes as a state update";

    jnitest::reportState(Session::OPENED, {"email", "user_likes"});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, session);
    EXPECT_EQ(seenError, nullptr);
    EXPECT_EQ(session->getState(), Session::OPENED);
    EXPECT_TRUE(session->isOpened());
    // The reported list replaces the earlier permissions; user_location was asked for in open but
    // is not reported, so it must not appear.
    EXPECT_EQ(session->getPermissions(), (Lines{"email", "user_likes"}));
    EXPECT_TRUE(_logs.contains("Session::updateState - state = OPENED"));
    EXPECT_TRUE(_logs.contains("Session::updateState - permissions = (email,user_likes)"));

    session->requestReadPermissions({"user_friends"});
    session->requestPublishPermissions({"publish_actions"});
    session->close();
    EXPECT_EQ(jnitest::takeJavaCalls(), (Lines{"Session.requestReadPermissions [user_friends]",
                                               "Session.requestPublishPermissions [publish_actions]", "Session.close"}));

    // Besides testing the empty callback, this drops a lambda that refers to locals of this test,
    // which would dangle if the session reported after the test had ended.
    session->setStatusCallback(nullptr);
    jnitest::reportState(Session::CLOSED, {});
    EXPECT_EQ(calls, 1) << "an empty callback stops notifications";
    EXPECT_EQ(session->getState(), Session::CLOSED);
    EXPECT_TRUE(session->isClosed());
    EXPECT_TRUE(session->getPermissions().empty());
}

TEST_F(SocialJni, GraphRequestRoundTripDeliversTheParsedAnswer) {
    jnitest::ensureStarted();
    // The pending list is shared by the whole process, so sizes are compared with this starting
    // value and not with zero.
    const std::size_t pendingBefore = Request::getPendingRequests().size();

    int calls = 0;
    int seenError = -1;
    std::string name, city;
    engine::ValueMap params;
    params["fields"] = engine::Value("id,name,location");
    Request* request = Request::create("/me", params, Request::GET, [&](int error, GraphObject* user) {
        ++calls;
        seenError = error;
        name = user->getString("name");
        // A slash steps into a nested object: "location/name" takes the name inside location,
        // giving "Lagos", while plain "name" gives the user's own.
        city = user->getString("location/name");
    });
    const jlong code = executeAndCode(request);
    EXPECT_EQ(jnitest::takeJavaCalls(),
              Lines{"Request.request " + std::to_string(code) + " /me {fields=\"id,name,location\"} 0"});
    EXPECT_EQ(Request::getPendingRequests().size(), pendingBefore + 1);

    // The 🎯 needs two UTF-16 units in a Java string but four bytes in UTF-8, so a conversion that
    // handled each unit alone would spoil the name.
    jnitest::answerRequest(code, 0, R"({"id":"42","name":"Zoë 🎯 Ada","location":{"id":"7","name":"Lagos"}})");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenError, 0);
    EXPECT_EQ(name, "Zoë 🎯 Ada") << "characters outside the BMP survive the trip";
    EXPECT_EQ(city, "Lagos");
    EXPECT_EQ(Request::getPendingRequests().size(), pendingBefore);
    EXPECT_TRUE(_logs.contains("Request_nativeCallback - error = 0"));

    // A second answer for the same code finds no callback.
    jnitest::answerRequest(code, 0, "{}");
    EXPECT_EQ(calls, 1);
}

TEST_F(SocialJni, RequestCodesCountUpAndOnlyTheirLow32BitsAreMatched) {
    jnitest::ensureStarted();
    int firstCalls = 0, secondCalls = 0, error = -1;
    Request* first = Request::create("me/scores", engine::ValueMap(), Request::POST,
                                     [&](int e, GraphObject*) { ++firstCalls, error = e; });
    Request* second = Request::create("me", engine::ValueMap(), Request::GET, [&](int, GraphObject*) { ++secondCalls; });
    const jlong a = executeAndCode(first);
    const jlong b = executeAndCode(second);
    EXPECT_EQ(b, a + 1);
    EXPECT_TRUE(_logs.contains("RequestAndroid::execute - executing request #" + std::to_string(b) + "..."));

    // Only the low 32 bits count: the high ones are noise from the Java side.
    jnitest::answerRequest(b + (static_cast<jlong>(5) << 32), 0, "{}");
    EXPECT_EQ(secondCalls, 1);
    // The text cannot be parsed, yet the callback still has to run so that the caller learns of
    // the error.
    jnitest::answerRequest(a | (static_cast<jlong>(0x7fffffff) << 32), 190, "not json");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(error, 190) << "the Java error code is passed on unchanged";
}

// Covers how each kind of value is written into the bundle. Scalars become text, a list becomes a
// string array and a map becomes a nested bundle, to any depth tried here.
TEST_F(SocialJni, ParametersBecomeABundleOfStrings) {
    jnitest::ensureStarted();
    engine::ValueMap nested;
    nested["k"] = engine::Value("v");
    nested["deeper"] = engine::Value(engine::ValueMap());
    engine::ValueMap params;
    params["int"] = engine::Value(5);
    params["yes"] = engine::Value(true);
    params["no"] = engine::Value(false);
    // A float is expected with seven decimals, 0.5000000, whereas the double below is expected as
    // 0.3333333333333333. The two types therefore need separate checks.
    params["half"] = engine::Value(0.5f);
    params["third"] = engine::Value(1.0 / 3);
    params["text"] = engine::Value("hello world");
    params["list"] = engine::Value(engine::ValueVector{engine::Value("a"), engine::Value("b")});
    params["numbers"] = engine::Value(engine::ValueVector{engine::Value(1), engine::Value(true)});
    params["nested"] = engine::Value(nested);
    params["empty"] = engine::Value(engine::ValueMap());
    // A value without content is not dropped: its key stays, with an empty string.
    params["none"] = engine::Value();

    // A request without a callback is still sent and still waits for its answer.
    const jlong code = executeAndCode(Request::create("me/feed", params, Request::POST, nullptr));
    // The keys are expected in alphabetical order, not in the order of insertion above, so the
    // text can be compared as a whole.
    EXPECT_EQ(jnitest::takeJavaCalls(),
              Lines{"Request.request " + std::to_string(code) +
                    " me/feed {empty={},half=\"0.5000000\",int=\"5\",list=[\"a\",\"b\"],nested={deeper={},k=\"v\"},"
                    "no=\"false\",none=\"\",numbers=[\"1\",\"true\"],text=\"hello world\","
                    "third=\"0.3333333333333333\",yes=\"true\"} 1"});
    jnitest::answerRequest(code, 0, "{}");  // let it leave the pending list
}

TEST_F(SocialJni, HelperConversionsKeepOrderAndShape) {
    jnitest::ensureStarted();
    JNIEnv* env = jnitest::env();

    jobjectArray empty = Helper::stringList2jStringArray(env, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(env->GetArrayLength(empty), 0);
    env->DeleteLocalRef(empty);

    // Characters beyond the 16-bit range survive both ways; a malformed byte
    // becomes U+FFFD rather than invalid text for the JVM.
    jobjectArray list = Helper::stringList2jStringArray(env, {"x", "", "ü", "🎯", "bad\xff", std::string("a\0b", 3)});
    EXPECT_EQ(Helper::jStringArray2StringList(env, list),
              (Lines{"x", "", "ü", "🎯", "bad\xEF\xBF\xBD", std::string("a\0b", 3)}));
    env->DeleteLocalRef(list);
    // Null from Java is accepted and read as an empty list, and below as an empty string.
    EXPECT_TRUE(Helper::jStringArray2StringList(env, nullptr).empty());
    EXPECT_EQ(Helper::jString2String(env, nullptr), "");

    jobject emptyBundle = Helper::valueMap2jBundle(env, engine::ValueMap());
    EXPECT_EQ(jnitest::describeBundle(emptyBundle), "{}");
    env->DeleteLocalRef(emptyBundle);

    engine::ValueMap map;
    map["k"] = engine::Value("v");
    // One element of each shape: a number and a text become strings, the inner vector an Object
    // array, the map a Bundle.
    engine::ValueVector vector{engine::Value(1), engine::Value("x"), engine::Value(engine::ValueVector{engine::Value(true)}),
                               engine::Value(map)};
    jobjectArray objects = Helper::valueVector2jObjectArray(env, vector);
    ASSERT_EQ(env->GetArrayLength(objects), 4);
    jclass stringClass = env->FindClass("java/lang/String");
    // An array class is looked up by its descriptor, with the leading bracket and the closing
    // semicolon; ordinary classes go by their bare name.
    jclass arrayClass = env->FindClass("[Ljava/lang/Object;");
    jclass bundleClass = env->FindClass("android/os/Bundle");

    auto element = [&](jobjectArray array, int i) { return env->GetObjectArrayElement(array, i); };
    jobject e0 = element(objects, 0), e1 = element(objects, 1), e2 = element(objects, 2), e3 = element(objects, 3);
    EXPECT_TRUE(env->IsInstanceOf(e0, stringClass));
    EXPECT_EQ(engine::jni::toString(env, static_cast<jstring>(e0)), "1");
    EXPECT_EQ(engine::jni::toString(env, static_cast<jstring>(e1)), "x");
    // Fatal on purpose: the next step uses the element as an array, which would be JNI misuse on
    // another type.
    ASSERT_TRUE(env->IsInstanceOf(e2, arrayClass));
    jobject inner = element(static_cast<jobjectArray>(e2), 0);
    EXPECT_EQ(engine::jni::toString(env, static_cast<jstring>(inner)), "true");
    ASSERT_TRUE(env->IsInstanceOf(e3, bundleClass));
    EXPECT_EQ(jnitest::describeBundle(e3), "{k=\"v\"}");
    // This test holds many local references at once, and -Xcheck:jni may warn when too many are
    // alive, which TearDown would report as a failure.
    for (jobject ref : {e0, e1, e2, e3, inner}) env->DeleteLocalRef(ref);
    env->DeleteLocalRef(objects);
    env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(arrayClass);
    env->DeleteLocalRef(bundleClass);
    EXPECT_EQ(Helper::valueVector2StringList({engine::Value(2), engine::Value(0.5f), engine::Value()}),
              (Lines{"2", "0.5000000", ""}));
}

// Exercises re-entry. The answer to the outer request runs its callback, which executes an inner
// request, which Java answers from within that same call. The inner request must therefore be
// pending before it is handed to Java, or its answer would find nothing.
TEST_F(SocialJni, CallbackMayExecuteANewRequestAndAnAnswerMayArriveAtOnce) {
    jnitest::ensureStarted();
    const std::size_t pendingBefore = Request::getPendingRequests().size();

    jlong innerCode = 0;
    bool outerStillPendingInside = false;
    int innerCalls = 0;
    // Declared apart from its assignment so the lambda can capture it by reference; the pointer is
    // set by the time the callback runs.
    Request* outer = nullptr;
    outer = Request::create("me", engine::ValueMap(), Request::GET, [&](int, GraphObject*) {
        outerStillPendingInside = Request::getPendingRequests().contains(outer);
        // The Java part answers this one before request() returns.
        jnitest::answerNextRequestAtOnce(R"({"data":[{"id":"1"}]})");
        Request::create("me/friends", engine::ValueMap(), Request::GET, [&](int, GraphObject* answer) {
            ++innerCalls;
            EXPECT_EQ(answer->getPropertyAsList<GraphObject>("data").size(), 1u);
        })->execute();
        // By now the inner callback has already finished, because its answer came during execute.
        innerCode = jnitest::lastRequestCode();
    });
    const jlong outerCode = executeAndCode(outer);
    jnitest::answerRequest(outerCode, 0, "{}");

    EXPECT_TRUE(outerStillPendingInside) << "a request leaves the pending list only after its callback returns";
    EXPECT_EQ(innerCode, outerCode + 1);
    EXPECT_EQ(innerCalls, 1);
    // Back to the starting size, so both requests have left the list although their answers were
    // nested.
    EXPECT_EQ(Request::getPendingRequests().size(), pendingBefore);
}

TEST_F(SocialJni, RequestDialogRoundTripGivesRequestIdAndRecipients) {
    jnitest::ensureStarted();
    int calls = 0, seenError = -1;
    std::string requestId;
    Lines recipients;
    // The test holds its own reference to the builder and gives it up after build; the dialog has
    // to work without it.
    auto* builder = new RequestDialogBuilder();
    builder->setTitle("Free coins")
        ->setMessage("Join me")
        ->setTo(std::vector<std::string>{"1", "2", "3"})
        ->setCallback([&](int error, const std::string& id, const Lines& to) {
            ++calls, seenError = error, requestId = id, recipients = to;
        });
    WebDialog* dialog = builder->build();
    builder->release();

    const std::size_t pendingBefore = WebDialog::getPendingDialogs().size();
    dialog->show();
    const jlong code = jnitest::lastDialogCode();
    // The recipients are joined with commas into one string, and data appears as "{}" although the
    // builder was given none.
    EXPECT_EQ(jnitest::takeJavaCalls(),
              Lines{"WebDialog.show " + std::to_string(code) +
                    " apprequests {data=\"{}\",message=\"Join me\",title=\"Free coins\",to=\"1,2,3\"}"});
    EXPECT_EQ(WebDialog::getPendingDialogs().size(), pendingBefore + 1);

    // Codes of dialogs and of graph requests are counted apart.
    Request* between = Request::create("me");
    between->execute();
    WebDialog* next = WebDialog::create("feed", engine::ValueMap(), nullptr);
    next->show();
    EXPECT_EQ(jnitest::lastDialogCode(), code + 1);

    // 2^40 is a multiple of 2^32, so the dialog is still found by the low 32 bits. The log line
    // checked below nevertheless shows the full number as it came from Java.
    jnitest::completeDialog(code + (static_cast<jlong>(1) << 40), 0,
                            R"({"request":"5550001","to[0]":"1","to[1]":"2","to[3]":"4"})");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenError, 0);
    EXPECT_EQ(requestId, "5550001");
    EXPECT_EQ(recipients, (Lines{"1", "2"})) << "the gap at index 2 ends the list";
    EXPECT_TRUE(_logs.contains("Dialog_nativeCompleteAppRequest - request code = " +
                               std::to_string(code + (static_cast<jlong>(1) << 40)) + ", error = 0"));

    jnitest::completeDialog(code + 1, 1, "");  // a cancelled dialog answers with no JSON
    // Answers the graph request made in between, so it does not stay pending for later tests.
    jnitest::answerRequest(jnitest::lastRequestCode(), 0, "{}");
    EXPECT_EQ(WebDialog::getPendingDialogs().size(), pendingBefore);
}

// Reports with nothing waiting for them must pass quietly: callVoid fails the test on a Java
// exception, TearDown on a JNI warning, and no new call may go out to Java.
TEST_F(SocialJni, ShareAndTweetReportsFindNothingPending) {
    jnitest::ensureStarted();
    jnitest::completeShareDialog(12, true, 0);
    jnitest::completeTweet(1);
    EXPECT_TRUE(jnitest::takeJavaCalls().empty());
}
