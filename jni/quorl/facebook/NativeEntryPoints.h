#pragma once
// The native methods the app's Java classes call, exported under their JNI
// names. Each is a static native method of its Java class; the class
// argument is not used.
#include <jni.h>

extern "C" {

// Session.nativeInit(int state, String appId, String[] permissions)
JNIEXPORT void JNICALL Java_com_quorl_facebook_Session_nativeInit(JNIEnv* env, jclass, jint state, jstring appId,
                                                                  jobjectArray permissions);
// Session.nativeUpdateState(int state, String[] permissions)
JNIEXPORT void JNICALL Java_com_quorl_facebook_Session_nativeUpdateState(JNIEnv* env, jclass, jint state,
                                                                         jobjectArray permissions);
// Request.nativeCallback(long code, int error, String unused, String resultJson)
JNIEXPORT void JNICALL Java_com_quorl_facebook_Request_nativeCallback(JNIEnv* env, jclass, jlong code, jint error,
                                                                      jstring unused, jstring result);
// WebDialog.nativeCompleteAppRequest(long code, int error, String unused, String responseJson)
JNIEXPORT void JNICALL Java_com_quorl_facebook_WebDialog_nativeCompleteAppRequest(JNIEnv* env, jclass, jlong code,
                                                                                  jint error, jstring unused,
                                                                                  jstring response);
// Dialog.nativeCompleteDialog(long code, boolean didCancel, String gesture, String postId, int error)
JNIEXPORT void JNICALL Java_com_quorl_facebook_Dialog_nativeCompleteDialog(JNIEnv* env, jclass, jlong code,
                                                                           jboolean didCancel, jstring gesture,
                                                                           jstring postId, jint error);
// Twitter.nativeCallback(int result)
JNIEXPORT void JNICALL Java_com_quorl_twitter_Twitter_nativeCallback(JNIEnv* env, jclass, jint result);
}
