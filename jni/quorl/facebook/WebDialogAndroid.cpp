/*
 * Shows web dialogs through Java and returns their outcome to the caller. show numbers the dialog,
 * stores its callback and passes the number along; complete finds the callback by that number and
 * hands it the parsed response. The counter and table are static and separate from those of graph
 * requests, so equal codes do not clash.
 */
#include "jni/quorl/facebook/WebDialogAndroid.h"

#include "Classes/quorl/utils/JsonUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/Helper.h"

#include <cstdint>

namespace quorl {
namespace jni {

int WebDialogAndroid::_requestCode = 0;
std::map<int, facebook::WebDialog::Callback> WebDialogAndroid::_callbacks;

namespace {

int nextCode(int code) { return static_cast<int>(static_cast<std::uint32_t>(code) + 1u); }

}  // namespace

void WebDialogAndroid::show(facebook::WebDialog* dialog) {
    engine::log("WebDialogAndroid::show - showing dialog #%ld...", static_cast<long>(nextCode(_requestCode)));
    _requestCode = nextCode(_requestCode);
    const int code = _requestCode;
    // The callback is in place before Java runs, so an outcome reported during the call still
    // finds it.
    if (dialog->getCallback()) _callbacks[code] = dialog->getCallback();

    JNIEnv* env = engine::jni::getEnv();
    if (!env || !Helper::jWebDialogClassID || !Helper::jWebDialogShowMethodID) {
        engine::log("WebDialogAndroid::show - the Java layer has not reported in; dialog #%d not shown", code);
        return;
    }
    jstring name = Helper::string2jString(env, dialog->getDialog());
    jobject params = Helper::valueMap2jBundle(env, dialog->getParams());
    env->CallStaticVoidMethod(Helper::jWebDialogClassID, Helper::jWebDialogShowMethodID, static_cast<jlong>(code), name,
                              params);
    engine::jni::checkException(env, "WebDialogAndroid::show");
    env->DeleteLocalRef(name);
    if (params) env->DeleteLocalRef(params);
}

void WebDialogAndroid::complete(jlong code, int error, const std::string& response) {
    // Keeps the low 32 bits, which restores negative codes too: -1 arrives as 64 one bits, and the
    // low 32 of them read as -1 again.
    const int key = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(code)));
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    facebook::WebDialog::Callback callback = it->second;
    engine::ValueMap result;
    utils::JsonUtils::parse(response, result);
    callback(error, result);
    _callbacks.erase(key);
}

}  // namespace jni
}  // namespace quorl
