#include "tests/jni/JvmSupport.h"

#include "Classes/quorl/facebook/Session.h"
#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/AndroidPlatform.h"
#include "jni/quorl/facebook/NativeEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace jnitest {

namespace {

// Guards both g_output and g_partial, because JVM threads other than the test's may print.
std::mutex g_outputMutex;
std::vector<std::string> g_output;
// Text after the last newline seen so far. It waits here until a later call completes the line, so
// jvmOutput does not return it yet.
std::string g_partial;

// The JVM's own printing (warnings, stack traces) comes through here.
jint JNICALL jvmPrintf(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::fputs(buffer, stream ? stream : stderr);
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_partial += buffer;
    std::size_t pos;
    while ((pos = g_partial.find('\n')) != std::string::npos) {
        g_output.push_back(g_partial.substr(0, pos));
        g_partial.erase(0, pos + 1);
    }
    return n;
}

// Aborts instead of failing a test: this runs while the VM is being set up, and no test can do its
// work with an entry point unbound. The count must match the length of the array behind methods.
void registerNatives(JNIEnv* e, const char* className, const JNINativeMethod* methods, int count) {
    jclass cls = e->FindClass(className);
    if (!cls) {
        e->ExceptionDescribe();
        std::fprintf(stderr, "jni_tests: class %s is not on the class path\n", className);
        std::abort();
    }
    if (e->RegisterNatives(cls, methods, count) != JNI_OK) {
        e->ExceptionDescribe();
        std::fprintf(stderr, "jni_tests: %s does not declare the native methods the toolkit exports\n", className);
        std::abort();
    }
    e->DeleteLocalRef(cls);
}

// The exported entry points, bound by name and signature to the native
// declarations of the stand-ins (the Android app finds them by their
// exported names instead).
void registerAll(JNIEnv* e) {
    // A signature lists the parameter types, then the result:
    // (JILjava/lang/String;Ljava/lang/String;)V is a long, an int and two strings, returning void.
    // Both name and signature must match the Java declaration exactly or the registration fails.
    // The const_casts are there because the JNI struct takes plain char pointers.
    const JNINativeMethod session[] = {
        {const_cast<char*>("nativeInit"), const_cast<char*>("(ILjava/lang/String;[Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_quorl_facebook_Session_nativeInit)},
        {const_cast<char*>("nativeUpdateState"), const_cast<char*>("(I[Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_quorl_facebook_Session_nativeUpdateState)},
    };
    const JNINativeMethod request[] = {
        {const_cast<char*>("nativeCallback"), const_cast<char*>("(JILjava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_quorl_facebook_Request_nativeCallback)},
    };
    const JNINativeMethod webDialog[] = {
        {const_cast<char*>("nativeCompleteAppRequest"), const_cast<char*>("(JILjava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_quorl_facebook_WebDialog_nativeCompleteAppRequest)},
    };
    const JNINativeMethod dialog[] = {
        {const_cast<char*>("nativeCompleteDialog"), const_cast<char*>("(JZLjava/lang/String;Ljava/lang/String;I)V"),
         reinterpret_cast<void*>(&Java_com_quorl_facebook_Dialog_nativeCompleteDialog)},
    };
    const JNINativeMethod twitter[] = {
        {const_cast<char*>("nativeCallback"), const_cast<char*>("(I)V"),
         reinterpret_cast<void*>(&Java_com_quorl_twitter_Twitter_nativeCallback)},
    };
    registerNatives(e, "com/quorl/facebook/Session", session, 2);
    registerNatives(e, "com/quorl/facebook/Request", request, 1);
    registerNatives(e, "com/quorl/facebook/WebDialog", webDialog, 1);
    registerNatives(e, "com/quorl/facebook/Dialog", dialog, 1);
    registerNatives(e, "com/quorl/twitter/Twitter", twitter, 1);
}

// Works with the environment that JNI_CreateJavaVM returns. Calling env() from here would enter
// vm() again while its static is still being initialised.
JavaVM* createVm() {
    // The option array keeps a pointer into this string, so it has to live until the VM has been
    // created.
    std::string classPath = std::string("-Djava.class.path=") + ZK_QUORL_JAR;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-XX:-UsePerfData"), nullptr},  // no hsperfdata files in /tmp
        {const_cast<char*>("-Xrs"), nullptr},                // leave SIGINT/SIGTERM/SIGQUIT to the process
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrintf)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(sizeof options / sizeof options[0]);
    args.options = options;
    // An option the JVM does not know makes creation fail, so a misspelt flag cannot silently
    // switch the JNI checks off.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* e = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&e), &args) != JNI_OK) {
        std::fprintf(stderr, "jni_tests: the JVM could not be created\n");
        std::abort();
    }
    registerAll(e);
    quorl::jni::install(created);
    return created;
}

// Clears the exception after printing it, since most JNI functions must not be called while one is
// pending. The failure is non-fatal, so the caller goes on and can release its references.
void failOnException(JNIEnv* e, const char* what) {
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << what << " threw";
    }
}

jclass standIn(JNIEnv* e, const char* name) {
    jclass cls = e->FindClass(name);
    EXPECT_NE(cls, nullptr) << name;
    return cls;
}

jobjectArray stringArray(JNIEnv* e, const std::vector<std::string>& items) {
    jclass stringClass = e->FindClass("java/lang/String");
    jobjectArray array = e->NewObjectArray(static_cast<jsize>(items.size()), stringClass, nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        jstring s = engine::jni::newString(e, items[i]);
        failOnException(e, "NewString");
        e->SetObjectArrayElement(array, static_cast<jsize>(i), s);
        // The test thread does not return to Java after each helper, so local references are not
        // freed for it. Without this, a long list would pile up one per item.
        e->DeleteLocalRef(s);
    }
    e->DeleteLocalRef(stringClass);
    return array;
}

// Calls a static void method of a stand-in and fails the test on a Java exception.
template <class... Args>
void callVoid(const char* className, const char* name, const char* signature, Args... args) {
    JNIEnv* e = env();
    jclass cls = standIn(e, className);
    jmethodID m = e->GetStaticMethodID(cls, name, signature);
    ASSERT_NE(m, nullptr) << className << "." << name;
    e->CallStaticVoidMethod(cls, m, args...);
    failOnException(e, name);
    e->DeleteLocalRef(cls);
}

jlong callLong(const char* className, const char* name) {
    JNIEnv* e = env();
    jclass cls = standIn(e, className);
    jmethodID m = e->GetStaticMethodID(cls, name, "()J");
    jlong value = e->CallStaticLongMethod(cls, m);
    failOnException(e, name);
    e->DeleteLocalRef(cls);
    return value;
}

// Set by startSession and not reset, so it holds for the whole process and not for a single test.
bool g_started = false;

}  // namespace

JavaVM* vm() {
    // A function-local static is initialised once even if several threads arrive together.
    static JavaVM* instance = createVm();
    return instance;
}

JNIEnv* env() {
    JNIEnv* e = nullptr;
    // GetEnv does not attach a thread. The thread that created the VM is attached already; on an
    // unattached one the result is null.
    vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    return e;
}

std::vector<std::string> jvmOutput() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    // Returns a copy, so callers can walk the lines without the lock while the JVM keeps printing.
    return g_output;
}

bool startSession(int state, const std::string& appId, const std::vector<std::string>& permissions) {
    vm();
    const bool before = g_started;
    // The configuration has to be in place before start, because Java reports in with whatever was
    // configured last.
    configureStart(state, appId, permissions);
    quorl::facebook::Session::start();
    g_started = true;
    return before;
}

void ensureStarted() {
    if (g_started) return;
    startSession(1, "100000000000000", {});
    // Drops the record of the start itself. Otherwise a test would find "Session.start" before its
    // own calls, or not, depending on which tests ran earlier.
    takeJavaCalls();
}

// Fetches the recorded calls through CallRecord.take. Tests compare the result with exact lists,
// so they count on each take starting a fresh record.
std::vector<std::string> takeJavaCalls() {
    JNIEnv* e = env();
    jclass cls = standIn(e, "com/quorl/CallRecord");
    jmethodID m = e->GetStaticMethodID(cls, "take", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(e->CallStaticObjectMethod(cls, m));
    failOnException(e, "CallRecord.take");
    std::vector<std::string> lines;
    const jsize n = array ? e->GetArrayLength(array) : 0;
    for (jsize i = 0; i < n; ++i) {
        auto s = static_cast<jstring>(e->GetObjectArrayElement(array, i));
        lines.push_back(engine::jni::toString(e, s));
        e->DeleteLocalRef(s);
    }
    if (array) e->DeleteLocalRef(array);
    e->DeleteLocalRef(cls);
    return lines;
}

void configureStart(int state, const std::string& appId, const std::vector<std::string>& permissions) {
    JNIEnv* e = env();
    jstring id = engine::jni::newString(e, appId);
    jobjectArray perms = stringArray(e, permissions);
    callVoid("com/quorl/facebook/Session", "configureStart", "(ILjava/lang/String;[Ljava/lang/String;)V",
             static_cast<jint>(state), id, perms);
    e->DeleteLocalRef(id);
    e->DeleteLocalRef(perms);
}

void reportState(int state, const std::vector<std::string>& permissions) {
    JNIEnv* e = env();
    jobjectArray perms = stringArray(e, permissions);
    callVoid("com/quorl/facebook/Session", "report", "(I[Ljava/lang/String;)V", static_cast<jint>(state), perms);
    e->DeleteLocalRef(perms);
}

jlong lastRequestCode() { return callLong("com/quorl/facebook/Request", "lastCode"); }

void answerRequest(jlong code, int error, const std::string& json) {
    JNIEnv* e = env();
    jstring text = engine::jni::newString(e, json);
    callVoid("com/quorl/facebook/Request", "answer", "(JILjava/lang/String;)V", code, static_cast<jint>(error), text);
    e->DeleteLocalRef(text);
}

void answerNextRequestAtOnce(const std::string& json) {
    JNIEnv* e = env();
    jstring text = engine::jni::newString(e, json);
    callVoid("com/quorl/facebook/Request", "answerNextAtOnce", "(Ljava/lang/String;)V", text);
    e->DeleteLocalRef(text);
}

jlong lastDialogCode() { return callLong("com/quorl/facebook/WebDialog", "lastCode"); }

void completeDialog(jlong code, int error, const std::string& json) {
    JNIEnv* e = env();
    jstring text = engine::jni::newString(e, json);
    callVoid("com/quorl/facebook/WebDialog", "complete", "(JILjava/lang/String;)V", code, static_cast<jint>(error),
             text);
    e->DeleteLocalRef(text);
}

// The gesture and post id are fixed texts; a caller chooses just the code, the cancel flag and the
// error.
void completeShareDialog(jlong code, bool didCancel, int error) {
    JNIEnv* e = env();
    jstring gesture = engine::jni::newString(e, "post");
    jstring postId = engine::jni::newString(e, "1_2");
    callVoid("com/quorl/facebook/Dialog", "complete", "(JZLjava/lang/String;Ljava/lang/String;I)V", code,
             static_cast<jboolean>(didCancel), gesture, postId, static_cast<jint>(error));
    e->DeleteLocalRef(gesture);
    e->DeleteLocalRef(postId);
}

void completeTweet(int result) { callVoid("com/quorl/twitter/Twitter", "complete", "(I)V", static_cast<jint>(result)); }

std::string describeBundle(jobject bundle) {
    JNIEnv* e = env();
    jclass cls = standIn(e, "android/os/Bundle");
    jmethodID m = e->GetStaticMethodID(cls, "describe", "(Landroid/os/Bundle;)Ljava/lang/String;");
    auto text = static_cast<jstring>(e->CallStaticObjectMethod(cls, m, bundle));
    failOnException(e, "Bundle.describe");
    std::string out = engine::jni::toString(e, text);
    if (text) e->DeleteLocalRef(text);
    e->DeleteLocalRef(cls);
    return out;
}

}  // namespace jnitest
