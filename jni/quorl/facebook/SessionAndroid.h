#pragma once
// The session's platform half on Android: each operation is one static call
// of the Java class com/quorl/facebook/Session, looked up on every call.
#include "Classes/quorl/facebook/Session.h"

namespace quorl {
namespace jni {

class SessionAndroid : public facebook::SessionImpl {
public:
    // Java Session.start(): the Java layer creates its session and reports it in.
    static void start();

    void open(bool allowLoginUI, const std::vector<std::string>& permissions, facebook::DefaultAudience audience,
              facebook::LoginBehavior behavior) override;
    void close() override;
    void requestReadPermissions(const std::vector<std::string>& permissions) override;
    void requestPublishPermissions(const std::vector<std::string>& permissions) override;
};

}  // namespace jni
}  // namespace quorl
