/*
 * Installs the Android half of the social toolkit and hands out fresh session, request and dialog
 * implementations, which the caller owns through a unique_ptr.
 */
#include "jni/quorl/facebook/AndroidPlatform.h"

#include "engine/platform/jni/JniHelper.h"
#include "jni/quorl/facebook/RequestAndroid.h"
#include "jni/quorl/facebook/SessionAndroid.h"
#include "jni/quorl/facebook/WebDialogAndroid.h"

namespace quorl {
namespace jni {

void AndroidPlatform::start() { SessionAndroid::start(); }

std::unique_ptr<facebook::SessionImpl> AndroidPlatform::createSessionImpl() {
    return std::make_unique<SessionAndroid>();
}

std::unique_ptr<facebook::RequestImpl> AndroidPlatform::createRequestImpl() {
    return std::make_unique<RequestAndroid>();
}

std::unique_ptr<facebook::WebDialogImpl> AndroidPlatform::createWebDialogImpl() {
    return std::make_unique<WebDialogAndroid>();
}

void install(JavaVM* vm) {
    // The VM is stored before the platform becomes reachable, since the platform's operations need
    // a JNI environment.
    engine::jni::setJavaVM(vm);
    facebook::Platform::setInstance(std::make_unique<AndroidPlatform>());
}

}  // namespace jni
}  // namespace quorl
