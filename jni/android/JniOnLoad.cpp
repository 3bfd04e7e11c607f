// The phone app loads the game as its native library (libzarketa.so): the VM
// hands itself over here, and the social toolkit's JNI half is installed.
#include "jni/quorl/facebook/AndroidPlatform.h"

#include <jni.h>

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    quorl::jni::install(vm);
    return JNI_VERSION_1_6;
}
