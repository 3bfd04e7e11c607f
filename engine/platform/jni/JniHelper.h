#pragma once
// JNI access for the Android build and the JNI tests: the process's Java VM,
// the JNI environment of the calling thread, static method lookup, and the
// text conversions every JNI caller needs.
#include <jni.h>

#include <string>

namespace engine {
namespace jni {

// The VM the library runs in (set once, from JNI_OnLoad or by the test that
// created the VM).
void setJavaVM(JavaVM* vm);
JavaVM* getJavaVM();

// The calling thread's environment. A thread the VM does not know yet is
// attached, and detached again when it ends. Null, with a log line, when no
// VM is set or attaching fails.
JNIEnv* getEnv();

// Classes of the app are found through this loader when FindClass cannot see
// them (a thread attached from native code only sees the system classes on
// Android). Keeps a global reference to the class's loader.
void setClassLoaderFrom(JNIEnv* env, jclass appClass);

// A class by its slash-separated path ("com/quorl/facebook/Session"), as a
// local reference; null with a log line, and no exception left pending, when
// it is missing.
jclass findClass(JNIEnv* env, const char* className);

struct StaticMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // local reference: the caller deletes it
    jmethodID methodID = nullptr;
};

// Looks a static method up by class path, name and JNI signature on the
// calling thread. On failure logs what is missing, leaves no exception
// pending, fills nothing and returns false.
bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature);

// Logs ("<what>: Java exception") and clears a pending exception; true when
// there was one. Every call into Java is followed by this check, because a
// pending exception makes any further JNI call undefined.
bool checkException(JNIEnv* env, const char* what);

// Texts travel as UTF-16 so that every character survives the trip: a
// native text is read as UTF-8 (a malformed byte becomes U+FFFD) and a Java
// string comes back as UTF-8. A null Java string reads as the empty text.
jstring newString(JNIEnv* env, const std::string& text);
std::string toString(JNIEnv* env, jstring string);

// Deletes a local reference when it goes out of scope.
template <class T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : _env(env), _ref(ref) {}
    ~LocalRef() {
        if (_ref) _env->DeleteLocalRef(_ref);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    T get() const { return _ref; }
    explicit operator bool() const { return _ref != nullptr; }

private:
    JNIEnv* _env;
    T _ref;
};

}  // namespace jni
}  // namespace engine
