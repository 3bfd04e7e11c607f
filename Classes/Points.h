#pragma once
// The free-coins screen: 100 coins for inviting friends through the social
// network's request dialog, 100 once for liking the game's page, 100 once
// for following the game's account, and 10 for an advertisement view that
// the app reports, at most once per 120 seconds counted on this screen.
#include "Classes/KovaniScene.h"

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Ref;
class Scene;
}  // namespace engine

// Seconds counted while a free-coins screen is shown since the last paid
// advertisement view, and the seconds that must be counted before the next
// one pays (0 until the first). Process-wide: kept between visits.
extern float _time;
extern float _adViewTimeOut;
// The cool-down set after each paid view.
constexpr float kAD_VIEW_DELAY = 120.0f;

class Points : public KovaniScene {
public:
    // A new scene holding a new free-coins screen as its only child.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Points)
    bool init() override;
    // Removes the bridge groups and every listener still waiting, so nothing
    // reaches a screen that is gone.
    ~Points() override;

    // Row handlers (a touch that ends on the row; a click first).
    void launchFriendInviteDialog(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void goToFBFanPage(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void openTwitterFanPage(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    void showInterstitial(engine::Ref* sender, engine::ui::Widget::TouchEventType type);
    // The back button and the Back key: a click, then the scene is popped.
    void goToTitleScene(engine::Ref* sender);

    // After a return to the app: one like check, one follow check.
    void checkForFBLike();
    void checkForTWFollow();
    // Bridge selectors.
    void awardPointsForAdView(engine::Node* node, const engine::ValueMap& data);
    void handleTwitterFollow(engine::Node* node, const engine::ValueMap& data);

    // Slides the coin banner up for three seconds, reading "<coins> Coins Awarded".
    void notify(int coins = 100);
    // Counts one second.
    void tick(float dt);

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    engine::ui::Button* getInviteButton() const { return _inviteButton; }
    engine::ui::Button* getLikeButton() const { return _likeButton; }
    engine::ui::Button* getFollowButton() const { return _followButton; }
    engine::ui::Button* getAdsButton() const { return _adsButton; }
    engine::Sprite* getBanner() const { return _banner; }
    engine::Label* getBannerLabel() const { return _bannerLabel; }

    static constexpr const char* kScreenName = "PointsScene";
    static constexpr const char* kAdSelectorGroup = "PointsSceneSelectors1";
    static constexpr const char* kFollowSelectorGroup = "PointsSceneSelectors2";
    static constexpr const char* kFacebookLikeKey = "facebook_like";
    static constexpr const char* kTwitterLikeKey = "twitter_like";

protected:
    Points() = default;

private:
    using Slot = engine::RefPtr<engine::EventListenerCustom>;
    // Listens for one event once: the listener in the slot (replacing any
    // still waiting there) removes itself at its first call, then acts.
    void listenOnce(Slot& slot, const char* event, std::function<void()> action);
    void dropListener(Slot& slot);
    // Gives coins (errors are not looked at).
    static void giveCoins(int amount);
    static void markDone(engine::ui::Button* row);
    void openFanPage();

    engine::RefPtr<engine::ui::Button> _inviteButton;
    engine::RefPtr<engine::ui::Button> _likeButton;
    engine::RefPtr<engine::ui::Button> _followButton;
    engine::RefPtr<engine::ui::Button> _adsButton;
    engine::RefPtr<engine::Sprite> _banner;
    engine::RefPtr<engine::Label> _bannerLabel;
    Slot _likeReturnListener;
    Slot _followReturnListener;
    Slot _loginListener;
    // Cleared when the screen goes: dialog and request answers that arrive
    // later still pay, but no longer touch the screen.
    std::shared_ptr<Points*> _self = std::make_shared<Points*>(this);
};
