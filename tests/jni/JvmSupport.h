#pragma once
// One JVM per test process, created in-process with the Java stand-ins on
// its class path, with the toolkit's native methods registered on their
// classes and the Android platform half installed.
#include "engine/base/Ref.h"

#include <jni.h>

#include <string>
#include <vector>

namespace jnitest {

// The VM (made on first use) and the calling thread's environment.
JavaVM* vm();
JNIEnv* env();

// Lines the JVM printed itself (-Xcheck:jni warnings among them).
std::vector<std::string> jvmOutput();

// Starts the toolkit the way the app does (Session::start, and the Java part
// reports in with the configured state); true when a start had already
// happened in this process.
bool startSession(int state, const std::string& appId, const std::vector<std::string>& permissions);
// Starts it with state CREATED unless a start has happened.
void ensureStarted();

// Static calls of the stand-ins.
std::vector<std::string> takeJavaCalls();
void configureStart(int state, const std::string& appId, const std::vector<std::string>& permissions);
void reportState(int state, const std::vector<std::string>& permissions);
jlong lastRequestCode();
void answerRequest(jlong code, int error, const std::string& json);
void answerNextRequestAtOnce(const std::string& json);
jlong lastDialogCode();
void completeDialog(jlong code, int error, const std::string& json);
void completeShareDialog(jlong code, bool didCancel, int error);
void completeTweet(int result);
// Bundle.describe of a bundle: {key="text",list=["a"],nested={}}.
std::string describeBundle(jobject bundle);

}  // namespace jnitest
