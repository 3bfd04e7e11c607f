#pragma once
// The share-dialog and tweet callbacks of the Java part. Nothing native
// starts a share dialog or a tweet, so their tables stay empty; the Java
// part's reports still land somewhere defined.
#include <jni.h>

#include <functional>
#include <map>
#include <string>

namespace quorl {
namespace jni {

class DialogAndroid {
public:
    using Callback = std::function<void(bool didCancel, const std::string& gesture, const std::string& postId, int error)>;
    // Runs and forgets the share dialog's callback under the code, if any.
    static void complete(jlong code, bool didCancel, const std::string& gesture, const std::string& postId, int error);

private:
    static std::map<int, Callback> _callbacks;
};

class TwitterAndroid {
public:
    using Callback = std::function<void(int result)>;
    // Runs the pending tweet callback, if one is set, and clears it.
    static void complete(int result);

private:
    static Callback _callback;
};

}  // namespace jni
}  // namespace quorl
