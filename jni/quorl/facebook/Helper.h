#pragma once
// The cache of Java class and method handles the social toolkit's JNI half
// uses, and the conversions between native texts and dynamic values and
// their Java counterparts. Every object handed back is a local reference
// that the caller deletes.
#include "engine/base/Value.h"

#include <jni.h>

#include <string>
#include <vector>

namespace quorl {
namespace jni {

class Helper {
public:
    virtual ~Helper() = default;

    // Fills the cache; runs when the Java session layer reports in.
    static void initialize(JNIEnv* env);

    static jstring string2jString(JNIEnv* env, const std::string& text);
    // A null reference reads as the empty text.
    static std::string jString2String(JNIEnv* env, jstring string);
    static jobjectArray stringList2jStringArray(JNIEnv* env, const std::vector<std::string>& list);
    // A null array reads as the empty list.
    static std::vector<std::string> jStringArray2StringList(JNIEnv* env, jobjectArray array);
    // Each element's text form, in order.
    static std::vector<std::string> valueVector2StringList(const engine::ValueVector& vector);
    // Vectors become String[], maps nested Bundles, anything else its text
    // form. Null, with a log line, before the cache is filled.
    static jobject valueMap2jBundle(JNIEnv* env, const engine::ValueMap& map);
    // Vectors become nested Object[], maps Bundles, anything else a String.
    static jobjectArray valueVector2jObjectArray(JNIEnv* env, const engine::ValueVector& vector);

    static bool _initialized;
    static jclass jObjectClassID;
    static jclass jBundleClassID;
    static jclass jSessionClassID;
    static jclass jRequestClassID;
    static jclass jWebDialogClassID;
    static jclass jStringClassID;
    static jclass jDialogClassID;
    static jclass jTwitterClassID;
    static jmethodID jBundleConstructor;
    static jmethodID jBundlePutStringMethodID;
    static jmethodID jBundlePutBundleMethodID;
    static jmethodID jBundlePutStringArrayMethodID;
    static jmethodID jRequestRequestMethodID;
    static jmethodID jWebDialogShowMethodID;
    static jmethodID jDialogCanPresentShareDialogMethodID;
    static jmethodID jDialogCanPresentShareActionDialogMethodID;
    static jmethodID jDialogPresentShareDialogMethodID;
    static jmethodID jDialogPresentShareActionDialogMethodID;
    static jmethodID jTwitterTweetMethodID;
};

}  // namespace jni
}  // namespace quorl
