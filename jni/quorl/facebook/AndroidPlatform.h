#pragma once
// The social toolkit's platform half on Android: sessions, requests and
// dialogs go to the app's Java classes under com/quorl/.
#include "Classes/quorl/facebook/Platform.h"

#include <jni.h>

namespace quorl {
namespace jni {

class AndroidPlatform : public facebook::Platform {
public:
    void start() override;
    std::unique_ptr<facebook::SessionImpl> createSessionImpl() override;
    std::unique_ptr<facebook::RequestImpl> createRequestImpl() override;
    std::unique_ptr<facebook::WebDialogImpl> createWebDialogImpl() override;
};

// Called by the Android host's JNI_OnLoad (and by the JNI tests): keeps the
// VM for the engine's JNI access and installs the Android platform half.
void install(JavaVM* vm);

}  // namespace jni
}  // namespace quorl
