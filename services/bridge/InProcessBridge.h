#pragma once
// The app part of the bridge as it runs on the desktop and in tests: it keeps
// every message the game sends, answers some of them the way the phone app
// does, and lets the host or a test call selectors.
//
// Built-in answers (each one posted to the next frame, as the phone app's
// thread would post it):
//   "fetchUserAgent"        -> "setUserAgent" with "user-agent" = userAgent()
//   "checkForTwitterFollow" -> "handleTwitterFollow" with "following" = "true"/"false"
//   "showMessage"           -> the "message" text goes to the notice handler
//   "openTwitterFanPage"    -> the leave-app handler (the host may send the
//                              game to the background and back)
// "cacheInterstitial" and "showInterstitial" are only recorded. A test may
// replace any answer with setAnswer.
#include "services/bridge/NativeBridge.h"
#include "services/bridge/SelectorTable.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace services {

class InProcessBridge : public NativeBridge {
public:
    struct Message {
        std::string name;
        engine::ValueMap params;
    };
    using Answer = std::function<void(InProcessBridge& app, const engine::ValueMap& params)>;

    static constexpr const char* kDesktopUserAgent =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) ZarketaAssault/1.0 Desktop";

    InProcessBridge();
    ~InProcessBridge() override;

    void send(const std::string& message, const engine::ValueMap& params) override;
    using NativeBridge::send;
    void addSelector(const std::string& group, const std::string& selector, BridgeHandler handler,
                     engine::Node* target) override;
    void removeGroup(const std::string& group) override;
    void removeSelectors(const std::string& group, const engine::Node* target) override;

    // ---- what the game sent --------------------------------------------------
    const std::vector<Message>& sentMessages() const { return _sent; }
    std::vector<std::string> sentNames() const;
    int countSent(const std::string& name) const;
    void clearSent() { _sent.clear(); }

    // ---- calls into the game --------------------------------------------------
    // Calls a selector now: the handler runs as an action of its layer at the
    // next frame. False when no registration has the selector (dropped).
    bool call(const std::string& selector, const engine::ValueMap& params = {});
    // Posts a call to the start of the next frame (falls back to call() when
    // no director runs).
    void post(const std::string& selector, const engine::ValueMap& params = {});
    const SelectorTable& selectors() const { return _selectors; }

    // ---- how the app answers ------------------------------------------------------
    void setUserAgent(const std::string& userAgent) { _userAgent = userAgent; }
    const std::string& userAgent() const { return _userAgent; }
    void setTwitterFollowing(bool following) { _twitterFollowing = following; }
    bool isTwitterFollowing() const { return _twitterFollowing; }
    // Texts of "showMessage", in order; the handler (if any) shows them.
    const std::vector<std::string>& notices() const { return _notices; }
    void setNoticeHandler(std::function<void(const std::string& text)> handler) { _onNotice = std::move(handler); }
    // Called with the message name when the app would leave for another app.
    void setLeaveAppHandler(std::function<void(const std::string& message)> handler) {
        _onLeaveApp = std::move(handler);
    }
    // Replaces the answer to a message (an empty function: only record it).
    void setAnswer(const std::string& message, Answer answer);
    // Puts the built-in answer back (none for a message without one).
    void restoreDefaultAnswer(const std::string& message);

private:
    static std::unordered_map<std::string, Answer> defaultAnswers();

    SelectorTable _selectors;
    std::vector<Message> _sent;
    std::unordered_map<std::string, Answer> _answers;
    std::string _userAgent = kDesktopUserAgent;
    bool _twitterFollowing = false;
    std::vector<std::string> _notices;
    std::function<void(const std::string&)> _onNotice;
    std::function<void(const std::string&)> _onLeaveApp;
    // Posted calls check it, so none reaches a bridge that is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace services
