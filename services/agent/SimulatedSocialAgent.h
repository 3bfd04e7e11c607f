#pragma once
// The social-network agent of the desktop and of tests. It follows the
// simulated network's login session (logged in while the session is open)
// and has the network answer its graph calls after the network's delay, on
// the engine scheduler.
#include "engine/platform/plugin/ProtocolSocialAgent.h"

#include <string>
#include <vector>

namespace engine {
class Scheduler;
}

namespace services {

class SimulatedSocialNetwork;

class SimulatedSocialAgent : public engine::plugin::ProtocolSocialAgent {
public:
    struct Call {
        std::string path;
        HttpMethod method = HttpMethod::GET;
        Params params;
    };

    // With no network given, the installed network is used when it is the
    // simulated one (with any other, nobody is logged in). With no
    // scheduler, the director's scheduler runs the delays.
    explicit SimulatedSocialAgent(SimulatedSocialNetwork* network = nullptr, engine::Scheduler* scheduler = nullptr);
    ~SimulatedSocialAgent() override;

    bool isLoggedIn() override;
    void graphCall(const std::string& path, HttpMethod method, const Params& params,
                   GraphCallback callback) override;
    std::string getPluginVersion() const override { return "desktop-1"; }

    // The graph calls made, in order.
    const std::vector<Call>& getCalls() const { return _calls; }
    // Graph calls not yet answered.
    int getPendingCount() const { return _pending; }

    // Registers this agent under "SocialAgent" with the plug-in framework.
    static void registerPlugin();

private:
    SimulatedSocialNetwork* network() const;
    engine::Scheduler* scheduler() const;

    SimulatedSocialNetwork* _network;  // not owned; null: the installed one
    engine::Scheduler* _scheduler;     // not owned; null: the director's
    std::vector<Call> _calls;
    int _pending = 0;
    unsigned long _nextKey = 0;
};

}  // namespace services
