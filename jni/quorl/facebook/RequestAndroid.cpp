/*
 * Sends Graph requests to Java and matches each answer to the callback waiting for it. Both
 * directions share one static map, keyed by a running number that goes to Java with the request
 * and comes back with the answer. Helper's class and method handles must be filled first, or the
 * request ends at a log line.
 */
#include "jni/quorl/facebook/RequestAndroid.h"

#include "Classes/quorl/utils/JsonUtils.h"
#include "engine/base/Create.h"
#include "engine/base/Log.h"
#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/Helper.h"

#include <cstdint>

namespace quorl {
namespace jni {

int RequestAndroid::_requestCode = 0;
std::map<int, facebook::Request::Callback> RequestAndroid::_callbacks;

namespace {

// Counted in 32 bits, wrapping rather than overflowing.
int nextCode(int code) { return static_cast<int>(static_cast<std::uint32_t>(code) + 1u); }

}  // namespace

void RequestAndroid::execute(facebook::Request* request) {
    engine::log("RequestAndroid::execute - executing request #%ld...", static_cast<long>(nextCode(_requestCode)));
    _requestCode = nextCode(_requestCode);
    const int code = _requestCode;
    // Stored before the Java call, so an answer that arrives during that call already finds it. A
    // request without a callback leaves no entry, and complete drops its answer.
    if (request->getCallback()) _callbacks[code] = request->getCallback();

    JNIEnv* env = engine::jni::getEnv();
    if (!env || !Helper::jRequestClassID || !Helper::jRequestRequestMethodID) {
        engine::log("RequestAndroid::execute - the Java layer has not reported in; request #%d not sent", code);
        return;
    }
    jstring path = Helper::string2jString(env, request->getGraphPath());
    jobject params = Helper::valueMap2jBundle(env, request->getParams());
    // The code is sign-extended to Java's long.
    env->CallStaticVoidMethod(Helper::jRequestClassID, Helper::jRequestRequestMethodID, static_cast<jlong>(code), path,
                              params, static_cast<jint>(request->getMethod()));
    engine::jni::checkException(env, "RequestAndroid::execute");
    env->DeleteLocalRef(path);
    if (params) env->DeleteLocalRef(params);
}

void RequestAndroid::complete(jlong code, int error, const std::string& result) {
    // Undoes the sign extension: -2 travels as 0xFFFFFFFFFFFFFFFE, and its low 32 bits turn back
    // into -2.
    const int key = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(code)));
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    // A copy runs, so the callback may execute new requests while it runs.
    facebook::Request::Callback callback = it->second;
    callback(error, engine::create(new facebook::GraphObject(), &facebook::GraphObject::init,
                                   utils::JsonUtils::parse(result)));
    // Erased by key, since a nested complete for the same code would have invalidated the
    // iterator.
    _callbacks.erase(key);
}

}  // namespace jni
}  // namespace quorl
