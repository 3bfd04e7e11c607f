#include "services/bridge/InProcessBridge.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace services {

InProcessBridge::InProcessBridge() : _answers(defaultAnswers()) {}

// Posted calls stay queued after this; they find the flag false, or already freed, and do nothing.
InProcessBridge::~InProcessBridge() { *_alive = false; }

// The answers take the bridge as an argument instead of capturing one, so this static table fits
// any instance.
std::unordered_map<std::string, InProcessBridge::Answer> InProcessBridge::defaultAnswers() {
    std::unordered_map<std::string, Answer> answers;
    answers["fetchUserAgent"] = [](InProcessBridge& app, const engine::ValueMap&) {
        app.post("setUserAgent", engine::ValueMap{{"user-agent", engine::Value(app.userAgent())}});
    };
    answers["checkForTwitterFollow"] = [](InProcessBridge& app, const engine::ValueMap&) {
        app.post("handleTwitterFollow", engine::ValueMap{{"following", engine::Value(app.isTwitterFollowing())}});
    };
    answers["showMessage"] = [](InProcessBridge& app, const engine::ValueMap& params) {
        auto it = params.find("message");
        // A message without the text still counts as a notice, with an empty string.
        std::string text = it == params.end() ? std::string() : it->second.asString();
        // Stored before the handler runs, so a handler reading notices() finds this text last in
        // the list.
        app._notices.push_back(text);
        if (app._onNotice) app._onNotice(text);
    };
    answers["openTwitterFanPage"] = [](InProcessBridge& app, const engine::ValueMap&) {
        if (app._onLeaveApp) app._onLeaveApp("openTwitterFanPage");
    };
    return answers;
}

void InProcessBridge::restoreDefaultAnswer(const std::string& message) {
    auto defaults = defaultAnswers();
    auto it = defaults.find(message);
    // Without a built-in answer the entry goes away, and send only records the message from then
    // on.
    if (it == defaults.end()) _answers.erase(message);
    else _answers[message] = it->second;
}

void InProcessBridge::send(const std::string& message, const engine::ValueMap& params) {
    // Recorded before answering: if the answer to A sends B, the list reads A, B.
    _sent.push_back(Message{message, params});
    auto it = _answers.find(message);
    // An entry may hold an empty function set through setAnswer; calling it would throw.
    if (it != _answers.end() && it->second) {
        Answer answer = it->second;  // a copy: the answer may replace itself
        answer(*this, params);
    }
}

void InProcessBridge::addSelector(const std::string& group, const std::string& selector, BridgeHandler handler,
                                  engine::Node* target) {
    _selectors.add(group, selector, std::move(handler), target);
}

void InProcessBridge::removeGroup(const std::string& group) { _selectors.removeGroup(group); }

void InProcessBridge::removeSelectors(const std::string& group, const engine::Node* target) {
    _selectors.removeSelectors(group, target);
}

std::vector<std::string> InProcessBridge::sentNames() const {
    std::vector<std::string> names;
    names.reserve(_sent.size());
    for (const auto& m : _sent) names.push_back(m.name);
    return names;
}

int InProcessBridge::countSent(const std::string& name) const {
    return static_cast<int>(std::count_if(_sent.begin(), _sent.end(), [&](const Message& m) { return m.name == name; }));
}

bool InProcessBridge::call(const std::string& selector, const engine::ValueMap& params) {
    return _selectors.deliver(selector, params);
}

void InProcessBridge::post(const std::string& selector, const engine::ValueMap& params) {
    if (!engine::Director::hasInstance()) {
        // With no scheduler to wait for, the selector is delivered before post returns.
        call(selector, params);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    // Name and parameters are captured by value, since the caller's references may be gone when
    // this runs. The flag is checked before any member is touched.
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread([this, alive, selector, params]() {
        if (auto a = alive.lock(); a && *a) call(selector, params);
    });
}

void InProcessBridge::setAnswer(const std::string& message, Answer answer) { _answers[message] = std::move(answer); }

}  // namespace services
