/*
 * Answers graph calls late by queuing each one as a timer on the engine scheduler. A call is
 * recorded and counted as pending at once; when its timer fires, the count drops, the network in
 * place at that moment produces the answer, and the callback receives it. The timers hold a plain
 * pointer to the agent, so the destructor has to unschedule them.
 */
#include "services/agent/SimulatedSocialAgent.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/platform/plugin/PluginManager.h"
#include "services/social/SimulatedSocialNetwork.h"

#include <memory>

namespace services {

namespace {

const char* methodName(engine::plugin::ProtocolSocialAgent::HttpMethod method) {
    switch (method) {
        case engine::plugin::ProtocolSocialAgent::HttpMethod::GET: return "GET";
        case engine::plugin::ProtocolSocialAgent::HttpMethod::POST: return "POST";
        case engine::plugin::ProtocolSocialAgent::HttpMethod::DELETE: return "DELETE";
    }
    return "?";
}

}  // namespace

SimulatedSocialAgent::SimulatedSocialAgent(SimulatedSocialNetwork* network, engine::Scheduler* scheduler)
    : _network(network), _scheduler(scheduler) {}

SimulatedSocialAgent::~SimulatedSocialAgent() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    } else if (engine::Director::hasInstance()) {
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    }
}

SimulatedSocialNetwork* SimulatedSocialAgent::network() const {
    if (_network) return _network;
    // The cast gives null for any other kind of network, so callers must test the result.
    return dynamic_cast<SimulatedSocialNetwork*>(SocialNetwork::getInstance());
}

engine::Scheduler* SimulatedSocialAgent::scheduler() const {
    return _scheduler ? _scheduler : engine::Director::getInstance()->getScheduler();
}

bool SimulatedSocialAgent::isLoggedIn() {
    SimulatedSocialNetwork* net = network();
    return net && net->isSessionOpen();
}

void SimulatedSocialAgent::graphCall(const std::string& path, HttpMethod method, const Params& params,
                                     GraphCallback callback) {
    _calls.push_back(Call{path, method, params});
    engine::logDebug("social agent: %s %s", methodName(method), path.c_str());
    SimulatedSocialNetwork* net = network();
    // The delay is read now; changing the setting later does not move calls already queued.
    const float delay = net ? net->settings().delay : 0.0f;
    ++_pending;
    // Each call gets its own key ("agent.call.1", then "agent.call.2"), which keeps calls waiting
    // together apart under the one target.
    const std::string key = "agent.call." + std::to_string(++_nextKey);
    scheduler()->schedule(
        [this, path, method, params, callback = std::move(callback)](float) {
            // Lowered before the callback runs: with two calls waiting, the first callback already
            // sees a pending count of 1.
            --_pending;
            // This error and text stand only when no simulated network is found; otherwise both
            // are overwritten below.
            int error = kSocialNotLoggedIn;
            std::string answer = "{\"error\":{\"message\":\"no social network\",\"code\":2}}";
            // The network is looked up again: it may have been replaced meanwhile.
            if (SimulatedSocialNetwork* current = network()) {
                engine::ValueMap values;
                for (const auto& [name, text] : params) values[name] = engine::Value(text);
                std::tie(error, answer) = current->answerRequest(path, values, static_cast<int>(method));
            }
            if (callback) {
                // Runs from a local copy, because the callback may destroy this agent and with it
                // the timer that owns the captured one.
                GraphCallback run = callback;
                run(error, answer);
            }
        },
        this, 0.0f, 0, delay, false, key);
}

void SimulatedSocialAgent::registerPlugin() {
    engine::plugin::PluginManager::getInstance()->registerPlugin(
        engine::plugin::kSocialAgentPluginName, [] { return std::make_unique<SimulatedSocialAgent>(); });
}

}  // namespace services
