/*
 * Receives the calls of the Java layer, turns their JNI arguments into native values and passes
 * them on. Session.nativeInit has to come first: it fills the handle cache that requests and
 * dialogs need before they can reach Java. The request and dialog completions bring back the code
 * that was sent out with the call, and the matching complete function uses it to find the
 * callback. The VM binds these functions by their exported names, so renaming a Java package,
 * class or method means renaming its function here.
 */
#include "jni/quorl/facebook/NativeEntryPoints.h"

#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/utils/LogPrivacy.h"
#include "engine/base/Log.h"
#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/Helper.h"
#include "jni/quorl/facebook/RequestAndroid.h"
#include "jni/quorl/facebook/ShareAndroid.h"
#include "jni/quorl/facebook/WebDialogAndroid.h"

using quorl::facebook::Session;
using quorl::jni::Helper;

extern "C" {

JNIEXPORT void JNICALL Java_com_quorl_facebook_Session_nativeInit(JNIEnv* env, jclass, jint state, jstring appId,
                                                                  jobjectArray permissions) {
    // Java calling in proves the VM exists; keep it if the host did not.
    if (!engine::jni::getJavaVM()) {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) == JNI_OK) engine::jni::setJavaVM(vm);
    }
    // The cache is filled before the session is initialised, so code that reacts to the session
    // can already send requests to Java.
    Helper::initialize(env);
    // The state arrives as a bare number and is cast without a range check, so Java and
    // Session::State must use the same numbering.
    Session::initActiveSession(static_cast<Session::State>(state), Helper::jString2String(env, appId),
                               Helper::jStringArray2StringList(env, permissions));
}

JNIEXPORT void JNICALL Java_com_quorl_facebook_Session_nativeUpdateState(JNIEnv* env, jclass, jint state,
                                                                         jobjectArray permissions) {
    Session* session = Session::getActiveSession();
    // With no active session there is nothing to update, and the report is dropped.
    if (!session) return;
    session->updateState(static_cast<Session::State>(state), Helper::jStringArray2StringList(env, permissions),
                         nullptr);
}

JNIEXPORT void JNICALL Java_com_quorl_facebook_Request_nativeCallback(JNIEnv* env, jclass, jlong code, jint error,
                                                                      jstring, jstring result) {
    const std::string text = Helper::jString2String(env, result);
    engine::log("Request_nativeCallback - error = %d", static_cast<int>(error));
    // The log gets describeJson's account of the answer instead of the raw text; the callback
    // still receives the full text.
    engine::log("Request_nativeCallback - Result = %s", quorl::utils::LogPrivacy::describeJson(text).c_str());
    quorl::jni::RequestAndroid::complete(code, error, text);
}

JNIEXPORT void JNICALL Java_com_quorl_facebook_WebDialog_nativeCompleteAppRequest(JNIEnv* env, jclass, jlong code,
                                                                                  jint error, jstring,
                                                                                  jstring response) {
    const std::string text = Helper::jString2String(env, response);
    // The cast only fits the value to %ld. Where long has 32 bits the log shows the low half,
    // while complete below gets the whole code.
    engine::log("Dialog_nativeCompleteAppRequest - request code = %ld, error = %d", static_cast<long>(code),
                static_cast<int>(error));
    engine::log("Dialog_nativeCompleteAppRequest - json response = %s", quorl::utils::LogPrivacy::describeJson(text).c_str());
    quorl::jni::WebDialogAndroid::complete(code, error, text);
}

JNIEXPORT void JNICALL Java_com_quorl_facebook_Dialog_nativeCompleteDialog(JNIEnv* env, jclass, jlong code,
                                                                           jboolean didCancel, jstring gesture,
                                                                           jstring postId, jint error) {
    quorl::jni::DialogAndroid::complete(code, didCancel == JNI_TRUE, Helper::jString2String(env, gesture),
                                        Helper::jString2String(env, postId), error);
}

JNIEXPORT void JNICALL Java_com_quorl_twitter_Twitter_nativeCallback(JNIEnv*, jclass, jint result) {
    // A tweet result carries no code, so it can only belong to the single pending callback.
    quorl::jni::TwitterAndroid::complete(result);
}

}
