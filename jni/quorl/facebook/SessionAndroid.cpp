/*
 * Forwards session operations to static methods of the Java Session class. Each call looks up its
 * method, converts the arguments, makes the call, checks for a Java exception and frees its local
 * references. Nothing here needs Helper's cached handles, so start works before Java has reported
 * in and the cache is filled.
 */
#include "jni/quorl/facebook/SessionAndroid.h"

#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/Helper.h"

namespace quorl {
namespace jni {

namespace {

constexpr const char* kSessionClass = "com/quorl/facebook/Session";

// Calls a static Session method that takes one String[] of permissions.
void callWithPermissions(const char* name, const std::vector<std::string>& permissions) {
    engine::jni::StaticMethodInfo info;
    // A failed lookup ends the operation before any array is created, so nothing is left to free.
    if (!engine::jni::getStaticMethodInfo(info, kSessionClass, name, "([Ljava/lang/String;)V")) return;
    jobjectArray array = Helper::stringList2jStringArray(info.env, permissions);
    info.env->CallStaticVoidMethod(info.classID, info.methodID, array);
    engine::jni::checkException(info.env, name);
    if (array) info.env->DeleteLocalRef(array);
    // The class reference belongs to this one lookup and is released here, or repeated calls would
    // pile up local references.
    info.env->DeleteLocalRef(info.classID);
}

void callNoArguments(const char* name) {
    engine::jni::StaticMethodInfo info;
    if (!engine::jni::getStaticMethodInfo(info, kSessionClass, name, "()V")) return;
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    engine::jni::checkException(info.env, name);
    info.env->DeleteLocalRef(info.classID);
}

}  // namespace

void SessionAndroid::start() { callNoArguments("start"); }

void SessionAndroid::open(bool allowLoginUI, const std::vector<std::string>& permissions,
                          facebook::DefaultAudience audience, facebook::LoginBehavior behavior) {
    engine::jni::StaticMethodInfo info;
    // The signature lists a boolean, the String[] and two ints. Audience and behavior travel as
    // their enum numbers, so Java must number them the same way.
    if (!engine::jni::getStaticMethodInfo(info, kSessionClass, "open", "(Z[Ljava/lang/String;II)V")) return;
    jobjectArray array = Helper::stringList2jStringArray(info.env, permissions);
    info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jboolean>(allowLoginUI), array,
                                   static_cast<jint>(audience), static_cast<jint>(behavior));
    engine::jni::checkException(info.env, "open");
    if (array) info.env->DeleteLocalRef(array);
    info.env->DeleteLocalRef(info.classID);
}

void SessionAndroid::close() { callNoArguments("close"); }

void SessionAndroid::requestReadPermissions(const std::vector<std::string>& permissions) {
    callWithPermissions("requestReadPermissions", permissions);
}

void SessionAndroid::requestPublishPermissions(const std::vector<std::string>& permissions) {
    callWithPermissions("requestPublishPermissions", permissions);
}

}  // namespace jni
}  // namespace quorl
