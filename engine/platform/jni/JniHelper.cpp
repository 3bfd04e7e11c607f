/*
 * Bridges native code to Java: gives a thread its JNIEnv, looks up classes and static methods, and
 * converts strings between UTF-8 and Java's UTF-16. setJavaVM has to come first, since getEnv
 * depends on the stored VM; setClassLoaderFrom then stores the application's class loader, which
 * findClass falls back on. getStaticMethodInfo builds on both. Failed lookups clear the pending
 * Java exception and are logged, so callers just see null or false.
 */
#include "engine/platform/jni/JniHelper.h"

#include "engine/base/Log.h"

#include <cstdint>
#include <vector>

namespace engine {
namespace jni {

namespace {

JavaVM* g_vm = nullptr;
jobject g_classLoader = nullptr;        // global reference
jmethodID g_loadClassMethod = nullptr;  // ClassLoader.loadClass(String)

// Detaches a thread that getEnv attached, when the thread ends.
struct ThreadDetacher {
    // Stays null on threads that getEnv did not attach, so a thread that belongs to Java is not
    // detached.
    JavaVM* vm = nullptr;
    ~ThreadDetacher() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadDetacher t_detacher;

void appendUtf16(std::u16string& out, std::uint32_t cp) {
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200, give
        // 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// UTF-8 to UTF-16; malformed, overlong and surrogate sequences become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            // min is the smallest value that needs this length: C0 80 decodes to 0, below 0x80,
            // and is refused as overlong.
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (s[j] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // A complete sequence with a bad value is skipped whole; a broken one gives up just
            // its first byte, so in E2 41 the 41 is still read as "A".
            i = ok ? j : i + 1;
            continue;
        }
        appendUtf16(out, cp);
        i = j;
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const jchar* s, jsize n) {
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        std::uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i passes over
            // the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace

void setJavaVM(JavaVM* vm) { g_vm = vm; }

JavaVM* getJavaVM() { return g_vm; }

JNIEnv* getEnv() {
    if (!g_vm) {
        logError("engine::jni: no Java VM has been set");
        return nullptr;
    }
    void* env = nullptr;
    const jint status = g_vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) return static_cast<JNIEnv*>(env);
    if (status != JNI_EDETACHED) {
        logError("engine::jni: GetEnv failed (%d)", static_cast<int>(status));
        return nullptr;
    }
    JNIEnv* attached = nullptr;
    if (g_vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
        logError("engine::jni: cannot attach the thread to the Java VM");
        return nullptr;
    }
    // Arms the detach at the end of this thread; the Java VM requires a native thread that was
    // attached to detach before it exits.
    t_detacher.vm = g_vm;
    return attached;
}

// Nothing is stored until each lookup has succeeded, so a failed one leaves an earlier loader in
// use. The loader needs a global reference because local ones end with the native call.
void setClassLoaderFrom(JNIEnv* env, jclass appClass) {
    if (!env || !appClass) return;
    LocalRef<jclass> classClass(env, env->GetObjectClass(appClass));
    jmethodID getLoader = env->GetMethodID(classClass.get(), "getClassLoader", "()Ljava/lang/ClassLoader;");
    if (checkException(env, "engine::jni: Class.getClassLoader") || !getLoader) return;
    LocalRef<jobject> loader(env, env->CallObjectMethod(appClass, getLoader));
    if (checkException(env, "engine::jni: getClassLoader") || !loader) return;
    LocalRef<jclass> loaderClass(env, env->FindClass("java/lang/ClassLoader"));
    if (checkException(env, "engine::jni: java/lang/ClassLoader") || !loaderClass) return;
    jmethodID loadClass = env->GetMethodID(loaderClass.get(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    if (checkException(env, "engine::jni: ClassLoader.loadClass") || !loadClass) return;
    if (g_classLoader) env->DeleteGlobalRef(g_classLoader);
    g_classLoader = env->NewGlobalRef(loader.get());
    g_loadClassMethod = loadClass;
}

jclass findClass(JNIEnv* env, const char* className) {
    if (!env) return nullptr;
    // On a native thread attached by getEnv, FindClass searches the system class loader and misses
    // the application's classes; the stored loader below is there for them.
    jclass cls = env->FindClass(className);
    if (cls) return cls;
    // The failed lookup leaves an exception pending, and most JNI calls are not allowed until it
    // is cleared.
    env->ExceptionClear();
    if (g_classLoader && g_loadClassMethod) {
        // loadClass wants "com/x/Y" written as "com.x.Y".
        std::string dotted(className);
        for (char& c : dotted) {
            if (c == '/') c = '.';
        }
        LocalRef<jstring> name(env, env->NewStringUTF(dotted.c_str()));
        cls = static_cast<jclass>(env->CallObjectMethod(g_classLoader, g_loadClassMethod, name.get()));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            cls = nullptr;
        }
        if (cls) return cls;
    }
    logError("engine::jni: class %s not found", className);
    return nullptr;
}

bool getStaticMethodInfo(StaticMethodInfo& info, const char* className, const char* methodName,
                         const char* signature) {
    JNIEnv* env = getEnv();
    if (!env) return false;
    jclass cls = findClass(env, className);
    if (!cls) return false;
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (!method) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        logError("engine::jni: static method %s.%s%s not found", className, methodName, signature);
        return false;
    }
    // env and the class's local reference hold for this thread alone. On failure info is left
    // untouched.
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    return true;
}

// True means an exception was pending and is now cleared, so the result of the call before it must
// not be used.
bool checkException(JNIEnv* env, const char* what) {
    if (!env || !env->ExceptionCheck()) return false;
    logError("%s: Java exception", what);
    env->ExceptionDescribe();  // prints the stack trace and clears it
    env->ExceptionClear();
    return true;
}

// Goes through UTF-16 because NewStringUTF expects modified UTF-8, which encodes zero and
// characters above U+FFFF differently. The explicit length keeps embedded zeros.
jstring newString(JNIEnv* env, const std::string& text) {
    const std::u16string utf16 = utf8ToUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}

std::string toString(JNIEnv* env, jstring string) {
    if (!env || !string) return std::string();
    const jsize length = env->GetStringLength(string);
    const jchar* chars = env->GetStringChars(string, nullptr);
    // Clearing the exception makes a failure to get the characters look like an empty string to
    // the caller.
    if (!chars) {
        env->ExceptionClear();
        return std::string();
    }
    std::string out = utf16ToUtf8(chars, length);
    env->ReleaseStringChars(string, chars);
    return out;
}

}  // namespace jni
}  // namespace engine
