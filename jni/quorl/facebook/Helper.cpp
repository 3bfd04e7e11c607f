/*
 * Looks up the Java classes and methods the toolkit calls, and converts strings, lists and dynamic
 * values to Java objects and back. initialize must run before valueMap2jBundle can build anything,
 * because the Bundle handles come from the cache; the array converters look up their element class
 * themselves while it is empty. Nested values are converted by recursion, so one call turns a
 * whole tree into Java objects. Intermediate local references are released on the way, and the
 * finished object goes back to the caller.
 */
#include "jni/quorl/facebook/Helper.h"

#include "engine/base/Log.h"
#include "engine/platform/jni/JniHelper.h"

namespace quorl {
namespace jni {

// Set at the start of initialize: it tells that the lookups were begun, not that every class and
// method was found.
bool Helper::_initialized = false;
// The class slots hold global references, which stay valid after the native call that made them
// and on other threads; a local reference would not. Null means not looked up yet or not found, so
// a slot is tested before use.
jclass Helper::jObjectClassID = nullptr;
jclass Helper::jBundleClassID = nullptr;
jclass Helper::jSessionClassID = nullptr;
jclass Helper::jRequestClassID = nullptr;
jclass Helper::jWebDialogClassID = nullptr;
jclass Helper::jStringClassID = nullptr;
jclass Helper::jDialogClassID = nullptr;
jclass Helper::jTwitterClassID = nullptr;
// Method IDs are plain handles, not references, and are not deleted. They stay valid while their
// class is loaded, which the global references above ensure.
jmethodID Helper::jBundleConstructor = nullptr;
jmethodID Helper::jBundlePutStringMethodID = nullptr;
jmethodID Helper::jBundlePutBundleMethodID = nullptr;
jmethodID Helper::jBundlePutStringArrayMethodID = nullptr;
jmethodID Helper::jRequestRequestMethodID = nullptr;
jmethodID Helper::jWebDialogShowMethodID = nullptr;
jmethodID Helper::jDialogCanPresentShareDialogMethodID = nullptr;
jmethodID Helper::jDialogCanPresentShareActionDialogMethodID = nullptr;
jmethodID Helper::jDialogPresentShareDialogMethodID = nullptr;
jmethodID Helper::jDialogPresentShareActionDialogMethodID = nullptr;
jmethodID Helper::jTwitterTweetMethodID = nullptr;

namespace {

// A global reference to the class (replacing an earlier one), or null with
// a log line when the Java part lacks it.
void cacheClass(JNIEnv* env, jclass& slot, const char* name) {
    // Releasing the earlier global reference first keeps a repeated lookup from leaking it, and
    // leaves the slot null if the class is not found this time.
    if (slot) {
        env->DeleteGlobalRef(slot);
        slot = nullptr;
    }
    jclass local = engine::jni::findClass(env, name);
    if (!local) {
        engine::log("quorl::jni::Helper - the Java part has no class %s", name);
        return;
    }
    slot = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
}

jmethodID method(JNIEnv* env, jclass cls, bool isStatic, const char* name, const char* signature) {
    if (!cls) return nullptr;
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, name, signature) : env->GetMethodID(cls, name, signature);
    if (!id) {
        // A failed lookup leaves NoSuchMethodError pending, and most JNI calls are not allowed
        // until it is cleared. Clearing it lets initialize go on with the next method.
        env->ExceptionClear();
        engine::log("quorl::jni::Helper - the Java part has no method %s%s", name, signature);
    }
    return id;
}

jclass stringClass(JNIEnv* env, bool& local) {
    // The flag tells the caller whether it got a local reference to delete. The cached global one
    // must be left alone, as later calls reuse it.
    local = Helper::jStringClassID == nullptr;
    return local ? env->FindClass("java/lang/String") : Helper::jStringClassID;
}

}  // namespace

void Helper::initialize(JNIEnv* env) {
    ZK_ASSERT(!_initialized, "Try to init twice ???");
    engine::log("quorl::jni::Helper::initializing ...");
    _initialized = true;

    // Classes come first, because the method lookups below take them from these slots and the
    // class loader is taken from the Session class.
    cacheClass(env, jObjectClassID, "java/lang/Object");
    cacheClass(env, jBundleClassID, "android/os/Bundle");
    cacheClass(env, jSessionClassID, "com/quorl/facebook/Session");
    cacheClass(env, jRequestClassID, "com/quorl/facebook/Request");
    cacheClass(env, jWebDialogClassID, "com/quorl/facebook/WebDialog");
    cacheClass(env, jStringClassID, "java/lang/String");
    cacheClass(env, jDialogClassID, "com/quorl/facebook/Dialog");
    cacheClass(env, jTwitterClassID, "com/quorl/twitter/Twitter");
    // Threads attached from native code find the app's classes through its loader.
    engine::jni::setClassLoaderFrom(env, jSessionClassID);

    jBundleConstructor = method(env, jBundleClassID, false, "<init>", "()V");
    jBundlePutStringMethodID =
        method(env, jBundleClassID, false, "putString", "(Ljava/lang/String;Ljava/lang/String;)V");
    jBundlePutBundleMethodID =
        method(env, jBundleClassID, false, "putBundle", "(Ljava/lang/String;Landroid/os/Bundle;)V");
    jBundlePutStringArrayMethodID =
        method(env, jBundleClassID, false, "putStringArray", "(Ljava/lang/String;[Ljava/lang/String;)V");
    jRequestRequestMethodID =
        method(env, jRequestClassID, true, "request", "(JLjava/lang/String;Landroid/os/Bundle;I)V");
    jWebDialogShowMethodID = method(env, jWebDialogClassID, true, "show", "(JLjava/lang/String;Landroid/os/Bundle;)V");
    // Both share checks ask the same Java method.
    jDialogCanPresentShareDialogMethodID = method(env, jDialogClassID, true, "canPresentShareDialog", "()Z");
    jDialogCanPresentShareActionDialogMethodID = method(env, jDialogClassID, true, "canPresentShareDialog", "()Z");
    jDialogPresentShareDialogMethodID =
        method(env, jDialogClassID, true, "presentShareDialog", "(JLandroid/os/Bundle;)V");
    jDialogPresentShareActionDialogMethodID =
        method(env, jDialogClassID, true, "presentShareOpenGraphActionDialog", "(JLandroid/os/Bundle;)V");
    jTwitterTweetMethodID =
        method(env, jTwitterClassID, true, "tweet", "(Ljava/lang/String;Ljava/lang/String;)V");
}

jstring Helper::string2jString(JNIEnv* env, const std::string& text) { return engine::jni::newString(env, text); }

std::string Helper::jString2String(JNIEnv* env, jstring string) { return engine::jni::toString(env, string); }

jobjectArray Helper::stringList2jStringArray(JNIEnv* env, const std::vector<std::string>& list) {
    bool localClass = false;
    jclass cls = stringClass(env, localClass);
    jstring empty = env->NewStringUTF("");
    // Every slot starts as the empty string and is overwritten in list order below. An empty list
    // gives an array of length 0, not null.
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(list.size()), cls, empty);
    env->DeleteLocalRef(empty);
    if (localClass) env->DeleteLocalRef(cls);
    if (!array) {
        engine::jni::checkException(env, "quorl::jni::Helper::stringList2jStringArray");
        return nullptr;
    }
    jsize index = 0;
    for (const std::string& text : list) {
        jstring element = string2jString(env, text);
        env->SetObjectArrayElement(array, index++, element);
        env->DeleteLocalRef(element);
    }
    return array;
}

std::vector<std::string> Helper::jStringArray2StringList(JNIEnv* env, jobjectArray array) {
    std::vector<std::string> list;
    if (!array) return list;
    const jsize length = env->GetArrayLength(array);
    list.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        // A null element becomes the empty text, so the list keeps the array's length and order.
        list.push_back(jString2String(env, element));
        if (element) env->DeleteLocalRef(element);
    }
    return list;
}

std::vector<std::string> Helper::valueVector2StringList(const engine::ValueVector& vector) {
    std::vector<std::string> list;
    list.reserve(vector.size());
    for (const engine::Value& value : vector) list.push_back(value.asString());
    return list;
}

jobject Helper::valueMap2jBundle(JNIEnv* env, const engine::ValueMap& map) {
    if (!jBundleClassID || !jBundleConstructor || !jBundlePutStringMethodID || !jBundlePutBundleMethodID ||
        !jBundlePutStringArrayMethodID) {
        engine::log("quorl::jni::Helper::valueMap2jBundle - the Bundle handles are not cached");
        return nullptr;
    }
    // Room for the bundle, a key and a value at this level of nesting.
    env->EnsureLocalCapacity(4);
    jobject bundle = env->NewObject(jBundleClassID, jBundleConstructor);
    if (!bundle) {
        engine::jni::checkException(env, "quorl::jni::Helper::valueMap2jBundle");
        return nullptr;
    }
    for (const auto& [key, value] : map) {
        jstring jKey = string2jString(env, key);
        jobject jValue = nullptr;
        switch (value.getType()) {
            case engine::Value::Type::VECTOR:
                // The vector is flattened to texts first, because putStringArray takes only
                // strings; a map inside the vector gets no Bundle of its own.
                jValue = stringList2jStringArray(env, valueVector2StringList(value.asValueVector()));
                env->CallVoidMethod(bundle, jBundlePutStringArrayMethodID, jKey, jValue);
                break;
            case engine::Value::Type::MAP:
                // The inner Bundle is built first: {"a": {"b": "x"}} gives a Bundle with "b" =
                // "x", which is then put under "a" in the outer one.
                jValue = valueMap2jBundle(env, value.asValueMap());
                env->CallVoidMethod(bundle, jBundlePutBundleMethodID, jKey, jValue);
                break;
            default:
                // Numbers and booleans are stored as strings too, so Java has to read them with
                // getString, not getInt.
                jValue = string2jString(env, value.asString());
                env->CallVoidMethod(bundle, jBundlePutStringMethodID, jKey, jValue);
                break;
        }
        engine::jni::checkException(env, "quorl::jni::Helper::valueMap2jBundle");
        // The Bundle keeps its own references to key and value, so both locals can go; a large map
        // then needs no more local references than a small one of the same depth.
        if (jValue) env->DeleteLocalRef(jValue);
        env->DeleteLocalRef(jKey);
    }
    return bundle;
}

// Creates the array at full length with null slots, then fills it by position. For example, ["x",
// ["y"]] becomes an Object[] of length 2 whose second element is an Object[] of length 1.
jobjectArray Helper::valueVector2jObjectArray(JNIEnv* env, const engine::ValueVector& vector) {
    env->EnsureLocalCapacity(4);
    bool localClass = !jObjectClassID;
    jclass objectClass = localClass ? env->FindClass("java/lang/Object") : jObjectClassID;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(vector.size()), objectClass, nullptr);
    if (localClass) env->DeleteLocalRef(objectClass);
    if (!array) {
        engine::jni::checkException(env, "quorl::jni::Helper::valueVector2jObjectArray");
        return nullptr;
    }
    jsize index = 0;
    for (const engine::Value& value : vector) {
        jobject element = nullptr;
        switch (value.getType()) {
            case engine::Value::Type::VECTOR: element = valueVector2jObjectArray(env, value.asValueVector()); break;
            case engine::Value::Type::MAP: element = valueMap2jBundle(env, value.asValueMap()); break;
            default: element = string2jString(env, value.asString()); break;
        }
        // A nested value that could not be converted, such as a map before the cache is filled, is
        // stored as null, so later elements keep their index.
        env->SetObjectArrayElement(array, index++, element);
        if (element) env->DeleteLocalRef(element);
    }
    return array;
}

}  // namespace jni
}  // namespace quorl
