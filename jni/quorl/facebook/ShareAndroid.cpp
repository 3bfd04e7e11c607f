/*
 * Delivers share-dialog and tweet results to their stored callbacks, and drops a result that has
 * none.
 */
#include "jni/quorl/facebook/ShareAndroid.h"

#include <cstdint>

namespace quorl {
namespace jni {

std::map<int, DialogAndroid::Callback> DialogAndroid::_callbacks;
TwitterAndroid::Callback TwitterAndroid::_callback;

void DialogAndroid::complete(jlong code, bool didCancel, const std::string& gesture, const std::string& postId,
                             int error) {
    const int key = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(code)));
    auto it = _callbacks.find(key);
    if (it == _callbacks.end()) return;
    Callback callback = it->second;
    // The entry is removed before the callback runs, so a callback that adds a new entry under the
    // same code does not lose it.
    _callbacks.erase(it);
    callback(didCancel, gesture, postId, error);
}

void TwitterAndroid::complete(int result) {
    if (!_callback) return;
    Callback callback = std::move(_callback);
    _callback = nullptr;
    callback(result);
}

}  // namespace jni
}  // namespace quorl
