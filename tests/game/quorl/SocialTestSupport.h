#pragma once
// Shared set-up for the social-network layer's tests: a scripted network
// that records what the toolkit sends and lets the test answer as the
// platform would, installed behind the service-backed platform half.
#include "Classes/quorl/facebook/Platform.h"
#include "Classes/quorl/facebook/ServicePlatform.h"
#include "Classes/quorl/facebook/Session.h"
#include "engine/base/Ref.h"
#include "engine/testing/LogCapture.h"
#include "services/social/SocialNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace social_test {

// Records every call; answers only when the test says so.
class ScriptedNetwork : public services::SocialNetwork {
public:
    struct Sent {
        long code;
        std::string name;
        engine::ValueMap params;
        int method;
    };

    void start() override {
        ++starts;
        if (auto* l = getListener()) l->sessionCreated(startState, appId, startPermissions);
    }
    void open(bool allowLoginUI, const std::vector<std::string>& permissions, int audience, int behavior) override {
        opens.push_back(std::string(allowLoginUI ? "ui " : "silent ") + std::to_string(audience) + " " +
                        std::to_string(behavior) + " " + std::to_string(permissions.size()));
    }
    void close() override { ++closes; }
    void requestReadPermissions(const std::vector<std::string>& p) override { readPermissions = p; }
    void requestPublishPermissions(const std::vector<std::string>& p) override { publishPermissions = p; }
    void request(long code, const std::string& path, const engine::ValueMap& params, int method) override {
        requests.push_back(Sent{code, path, params, method});
    }
    void showDialog(long code, const std::string& dialog, const engine::ValueMap& params) override {
        dialogs.push_back(Sent{code, dialog, params, 0});
    }

    int startState = 1;
    std::string appId = "100000000000000";
    std::vector<std::string> startPermissions;
    int starts = 0, closes = 0;
    std::vector<std::string> opens, readPermissions, publishPermissions;
    std::vector<Sent> requests, dialogs;
};

// Answers as the platform would.
inline void answerRequest(long code, int error, const std::string& json) {
    services::SocialNetwork::getListener()->requestCompleted(code, error, json);
}
inline void completeDialog(long code, int error, const std::string& json) {
    services::SocialNetwork::getListener()->dialogCompleted(code, error, json);
}
inline void reportState(int state, const std::vector<std::string>& permissions) {
    services::SocialNetwork::getListener()->sessionStateChanged(state, permissions);
}

// Installs a fresh scripted network behind the service-backed platform and
// makes sure a session has reported in (once per process: the session lives
// as long as the process).
class SocialFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ScriptedNetwork>();
        network = owned.get();
        services::SocialNetwork::setInstance(std::move(owned));
        quorl::facebook::Platform::setInstance(std::make_unique<quorl::facebook::ServicePlatform>());
        if (!sessionStarted()) {
            quorl::facebook::Session::start();
            sessionStarted() = true;
            logs.clear();
        }
    }
    void TearDown() override {
        quorl::facebook::Platform::setInstance(nullptr);
        services::SocialNetwork::setInstance(nullptr);
    }
    static bool& sessionStarted() {
        static bool started = false;
        return started;
    }

    engine::AutoreleasePool pool;
    engine::LogCapture logs;
    ScriptedNetwork* network = nullptr;
};

}  // namespace social_test
