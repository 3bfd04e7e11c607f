#pragma once
// What the phone around the game does on the desktop, so that the screens
// that talk to the app's platform part can be tried by hand:
//   - the app's notices ("showMessage") are drawn over whatever scene runs,
//     for a few seconds, as the director's notification node;
//   - opening a web address (the browser) and "openTwitterFanPage" leave the
//     game for a moment and come back: the game goes to the background, then
//     to the foreground (so "APP_RESUMED_EVENT" comes);
//   - "checkForTwitterFollow" is answered through "handleTwitterFollow" with
//     the simulated network's follow setting;
//   - "showInterstitial" (and the host's advertisement key) plays an
//     advertisement view that ends with "awardPointsForAdView".
// Its clock is the host's: update() runs also while the game is in the
// background, when the director runs no frames.
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Label;
class LayerColor;
}  // namespace engine

namespace services {

class InProcessBridge;
class SimulatedSocialNetwork;

class SimulatedPhone {
public:
    // Neither is owned; both must outlive the phone. The network may be null
    // (no follow answers from it then, and visits change nothing).
    SimulatedPhone(InProcessBridge* bridge, SimulatedSocialNetwork* network);
    // Takes its answers and the address opener back and its notice off the screen.
    ~SimulatedPhone();
    SimulatedPhone(const SimulatedPhone&) = delete;
    SimulatedPhone& operator=(const SimulatedPhone&) = delete;

    // Advances the phone's clock by dt seconds.
    void update(float dt);

    // The player leaves the game for another app (named in the notice) and
    // comes back after the network's "away" seconds. Ignored while away.
    void leaveApp(const std::string& where);
    bool isAway() const { return _trip != Trip::None; }
    // An advertisement shown over the game; when it ends the view is reported.
    void playAdView();
    bool isShowingAd() const { return _adLeft > 0; }
    // Shows a notice over the running scene for a few seconds.
    void showNotice(const std::string& text);
    // The notice shown now ("" when none).
    std::string currentNotice() const;

    // Seconds the game spends in the background on a trip, and an
    // advertisement lasts, when no network gives them.
    static constexpr float kDefaultAwaySeconds = 1.5f;
    static constexpr float kDefaultAdSeconds = 2.0f;
    // A notice stays this long; a trip starts after the notice had this long.
    static constexpr float kNoticeSeconds = 3.5f;
    static constexpr float kLeadInSeconds = 0.6f;

private:
    enum class Trip { None, LeavingSoon, Away };
    void install();
    void buildNotice();
    float awaySeconds() const;
    float adSeconds() const;

    InProcessBridge* _bridge;
    SimulatedSocialNetwork* _network;
    Trip _trip = Trip::None;
    float _tripLeft = 0;
    float _adLeft = 0;
    float _noticeLeft = 0;
    engine::RefPtr<engine::Node> _overlay;       // the director's notification node
    engine::LayerColor* _noticePanel = nullptr;  // child of the overlay
    engine::Label* _noticeLabel = nullptr;       // child of the panel
};

}  // namespace services
