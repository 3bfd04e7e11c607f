// The game's shared library the way the phone loads it: a JVM (with
// -Xcheck:jni) loads libzarketa.so through System.loadLibrary, JNI_OnLoad
// installs the JNI half, and the Java stand-ins reach the natives by their
// exported Java_... names; nothing is registered by hand. No Java exception
// and no JNI warning may come of it.
#include "Classes/quorl/facebook/GraphObject.h"
#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "engine/base/Ref.h"
#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/AndroidPlatform.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Protects the two strings stores below against JVM threads that print while the test reads.
std::mutex g_mutex;
std::vector<std::string> g_jvmLines;
std::string g_partial;

// Receives what the JVM prints, echoes it and keeps complete lines. A piece without a newline
// stays in g_partial until the rest arrives.
jint JNICALL jvmPrintf(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::fputs(buffer, stream ? stream : stderr);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_partial += buffer;
    // The erase in the loop header runs after the push, while pos still marks the newline just
    // used. From "a\nb\nc" it stores "a" and "b" and leaves "c" waiting.
    for (size_t pos; (pos = g_partial.find('\n')) != std::string::npos; g_partial.erase(0, pos + 1))
        g_jvmLines.push_back(g_partial.substr(0, pos));
    return n;
}

// Returns null on failure instead of aborting, so the test can report it with a message. No
// natives are registered and no platform is installed here, as the library has to do both by
// itself.
JavaVM* createVm() {
    const std::string classPath = std::string("-Djava.class.path=") + ZK_QUORL_JAR;
    // This is where System.loadLibrary searches. Like the class path, the string must outlive the
    // creation call, which gets a bare pointer to it.
    const std::string libraryPath = std::string("-Djava.library.path=") + ZK_PHONE_LIBRARY_DIR;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>(libraryPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-XX:-UsePerfData"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvmPrintf)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(sizeof options / sizeof options[0]);
    args.options = options;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return vm;
}

class PhoneLibrary : public ::testing::Test {
protected:
    static JavaVM* vm() {
        // Made once per process. A failed creation is kept as null too and is not tried again.
        static JavaVM* instance = createVm();
        return instance;
    }
    static JNIEnv* env() {
        JNIEnv* e = nullptr;
        // Dereferences the VM, so the test has to assert that vm() is not null before anything
        // calls this.
        vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        return e;
    }
    // A static call of a stand-in; a Java exception fails the test.
    template <class... Args>
    static void callStatic(const char* className, const char* name, const char* signature, Args... args) {
        JNIEnv* e = env();
        jclass cls = e->FindClass(className);
        ASSERT_NE(cls, nullptr) << className;
        jmethodID m = e->GetStaticMethodID(cls, name, signature);
        ASSERT_NE(m, nullptr) << className << "." << name;
        e->CallStaticVoidMethod(cls, m, args...);
        if (e->ExceptionCheck()) {
            e->ExceptionDescribe();
            e->ExceptionClear();
            ADD_FAILURE() << className << "." << name << " threw";
        }
        e->DeleteLocalRef(cls);
    }
    static jlong lastRequestCode() {
        JNIEnv* e = env();
        jclass cls = e->FindClass("com/quorl/facebook/Request");
        jlong code = e->CallStaticLongMethod(cls, e->GetStaticMethodID(cls, "lastCode", "()J"));
        if (e->ExceptionCheck()) {
            e->ExceptionDescribe();
            e->ExceptionClear();
            ADD_FAILURE() << "Request.lastCode threw";
        }
        e->DeleteLocalRef(cls);
        return code;
    }
    // Copies under the lock, so the lines can be walked while the JVM goes on printing.
    static std::vector<std::string> jvmLines() {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_jvmLines;
    }
    engine::AutoreleasePool pool;
};

// The order of the steps matters: the platform is examined before the library is loaded, then
// again after it, so the installation can be credited to JNI_OnLoad.
TEST_F(PhoneLibrary, LoadedByNameItInstallsTheJniHalfAndItsNativesAnswerTheJavaSide) {
    ASSERT_NE(vm(), nullptr) << "the JVM could not be created";
    EXPECT_EQ(quorl::facebook::Platform::getInstance() == nullptr ||
                  dynamic_cast<quorl::jni::AndroidPlatform*>(quorl::facebook::Platform::getInstance()) == nullptr,
              true)
        << "the JNI half was installed before the library was loaded";

    callStatic("com/zarketa/NativeLibrary", "load", "()V");
    // Equality here also shows that the test and the loaded library share one copy of the engine's
    // stored VM pointer. With a copy each, the library's setting would not be visible from this
    // side.
    EXPECT_EQ(engine::jni::getJavaVM(), vm()) << "JNI_OnLoad did not hand the VM over";
    ASSERT_NE(dynamic_cast<quorl::jni::AndroidPlatform*>(quorl::facebook::Platform::getInstance()), nullptr)
        << "JNI_OnLoad did not install the JNI half";

    // The session: start goes to Java, whose report-in reaches nativeInit by its exported name.
    quorl::facebook::Session::start();
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    ASSERT_NE(session, nullptr) << "nativeInit was not reached";
    // No app id is configured in this test; the value comes from the Java side, which proves that
    // the string argument crossed over.
    EXPECT_EQ(session->getAppId(), "100000000000000");

    // A graph request and its answer through Request.nativeCallback.
    std::string answered;
    quorl::facebook::Request::create("/me", {}, quorl::facebook::Request::GET,
                                     [&](int error, quorl::facebook::GraphObject* user) {
                                         // An error or a missing object leaves answered empty, so
                                         // the comparison below fails in those cases as well.
                                         if (error == 0 && user) answered = user->getString("name");
                                     })
        ->execute();
    // NewStringUTF expects modified UTF-8, which is the same as UTF-8 for the plain ASCII used
    // here.
    jstring json = env()->NewStringUTF(R"({"id":"1","name":"Phone Player"})");
    // The code is fetched while the arguments are evaluated, after execute, so it belongs to the
    // request just sent.
    callStatic("com/quorl/facebook/Request", "answer", "(JILjava/lang/String;)V", lastRequestCode(), 0, json);
    env()->DeleteLocalRef(json);
    EXPECT_EQ(answered, "Phone Player");

    // A second report-in keeps the session the caller holds, and state updates reach it.
    callStatic("com/quorl/facebook/Session", "start", "()V");
    EXPECT_EQ(quorl::facebook::Session::getActiveSession(), session);
    jclass stringClass = env()->FindClass("java/lang/String");
    // The initial element fills every slot, so an array of length 1 already holds "email" without
    // a separate store.
    jobjectArray permissions = env()->NewObjectArray(1, stringClass, env()->NewStringUTF("email"));
    // State 4 must make isOpened true on the session pointer obtained earlier, which shows that
    // the update reached that very object.
    callStatic("com/quorl/facebook/Session", "report", "(I[Ljava/lang/String;)V", static_cast<jint>(4), permissions);
    env()->DeleteLocalRef(permissions);
    env()->DeleteLocalRef(stringClass);
    EXPECT_TRUE(session->isOpened());

    // Looks at all output since the VM was created, without a starting count, so warnings from
    // loading the library count as well. A printed stack trace is caught by the word "Exception".
    for (const std::string& line : jvmLines()) {
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
        EXPECT_EQ(line.find("FATAL"), std::string::npos) << line;
    }
}

}  // namespace
