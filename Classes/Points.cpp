/*
 * Builds the list of tasks that earn coins and pays for them when their results come in. Touching
 * a row starts something outside the screen: a dialog, a web page or a bridge message. Payment is
 * made later, in a request callback or a bridge selector, not at the touch. Since the screen may
 * be gone by then, callbacks of the social service hold a weak reference to a pointer that the
 * destructor clears, while listeners are dropped with the screen. Likes and follows are paid once
 * through stored flags; ad views are limited by a count of one-second ticks.
 */
#include "Classes/Points.h"

#include "Classes/FBManager.h"
#include "Classes/GameApplication.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Util.h"
#include "Classes/quorl/facebook/GraphObject.h"
#include "Classes/quorl/facebook/Request.h"
#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/facebook/WebDialog.h"

#include "engine/actions/ActionInterval.h"
#include "engine/app/Application.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "services/bridge/NativeBridge.h"
#include "services/inventory/InventoryService.h"
#include "zk/BuildSettings.h"

#include <cstdio>

// Seconds counted since the last paid ad view. It belongs to the process, so closing and reopening
// the screen does not restart the wait; it grows through tick, while a screen's schedule runs.
float _time = 0;
// Starts at 0, so the first ad view of a run passes the 0 >= 0 test and is paid at once; after
// that it holds kAD_VIEW_DELAY.
float _adViewTimeOut = 0;

namespace {

using TouchType = engine::ui::Widget::TouchEventType;
using engine::ui::Widget;

constexpr const char* kRowFrame = "innertransparentbg2.png";
constexpr engine::Color3B kDoneGrey{128, 128, 128};
constexpr const char* kTickKey = "points.tick";

quorl::facebook::Session* activeSession() { return quorl::facebook::Session::getActiveSession(); }

bool sessionOpen() {
    quorl::facebook::Session* session = activeSession();
    return session && session->isOpened();
}

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

// A row of the list: the row image as normal and pressed image, an icon
// (none for an empty name) and a label.
engine::ui::Button* makeRow(const char* icon, const char* text) {
    engine::ui::Button* row = engine::ui::Button::create(kRowFrame, kRowFrame, "", Widget::TextureResType::PLIST);
    if (!row) return nullptr;
    const engine::Size size = row->getContentSize();
    if (*icon) {
        if (engine::Sprite* image = engine::Sprite::createWithSpriteFrameName(icon)) {
            image->setPosition(0.1f * size.width, 0.5f * size.height);
            image->setScale(1.0f, 0.9f);
            row->addChild(image, 1);
        }
    }
    if (engine::Label* label = engine::Label::createWithBMFont("RegularFont2.fnt", text)) {
        label->setPosition(0.6f * size.width, 0.5f * size.height);
        label->setScale(1.5f);
        row->addChild(label, 1);
    }
    return row;
}

// "following" as boolean text: missing, empty, "0" and "false" are false.
bool followingOf(const engine::ValueMap& data) {
    auto it = data.find("following");
    if (it == data.end()) return false;
    const std::string text = it->second.asString();
    return !(text.empty() || text == "0" || text == "false");
}

}  // namespace

engine::Scene* Points::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (Points* layer = Points::create()) scene->addChild(layer);
    return scene;
}

bool Points::init() {
    if (!initWithScreenName(kScreenName)) return false;
    setKeyboardEnabled(true);

    services::NativeBridge* bridge = services::NativeBridge::getInstance();
    // These two selectors have group names of their own, apart from the screen-name registrations
    // that the base class makes and removes, so this class must remove them itself.
    bridge->addSelector(
        kAdSelectorGroup, "awardPointsForAdView",
        [](engine::Node* target, const engine::ValueMap& data) {
            if (auto* screen = dynamic_cast<Points*>(target)) screen->awardPointsForAdView(target, data);
        },
        this);
    bridge->addSelector(
        kFollowSelectorGroup, "handleTwitterFollow",
        [](engine::Node* target, const engine::ValueMap& data) {
            if (auto* screen = dynamic_cast<Points*>(target)) screen->handleTwitterFollow(target, data);
        },
        this);
    bridge->send("cacheInterstitial");

    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height, ox = origin.x, oy = origin.y;

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(w / 2, h / 2);
        addChild(background, -2);
    }
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        shade->setPosition(ox + w / 2, oy + h / 2);
        addChild(shade, -1);
    }

    if (engine::ui::Button* panel =
            engine::ui::Button::create("innertransparentbg.png", "", "", Widget::TextureResType::PLIST)) {
        panel->setScale9Enabled(true);
        panel->setContentSize(engine::Size(574, 924));
        panel->setOpacity(50);
        panel->setScale(1.3f, 1.0f);
        panel->setPosition(ox + w / 2, oy + h / 2);
        addChild(panel, 0);
    }

    // The title is a menu item outside any menu, so it takes no touches.
    if (engine::Sprite* logo = engine::Sprite::createWithSpriteFrameName("zarketatitle.png")) {
        engine::MenuItemSprite* title = engine::MenuItemSprite::create(logo, nullptr);
        title->setScale(1.5f);
        title->setPosition(w / 2, 0.85f * h);
        addChild(title, 1);
    }
    if (engine::Sprite* text = engine::Sprite::createWithSpriteFrameName("earnfreecoins_text.png")) {
        engine::Menu* menu = engine::Menu::create(engine::MenuItemSprite::create(text, nullptr));
        menu->setPosition(ox + w / 2, oy + 0.7f * h);
        addChild(menu, 1);
    }

    engine::ui::ScrollView* list = engine::ui::ScrollView::create();
    list->setContentSize(engine::Size(0.35f * w, 0.3f * h));
    list->setBounceEnabled(true);
    list->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    list->setPosition(w / 2, 0.38f * h);
    // The inner height is 2.2 times the visible one: with h at 1000 the window is 300 high and the
    // content 660, and the difference is what can be scrolled.
    list->setInnerContainerSize(engine::Size(0.35f * w, 2.2f * 0.3f * h));
    const engine::Size inner = list->getInnerContainerSize();

    auto onRow = [this](void (Points::*handler)(engine::Ref*, TouchType)) {
        return [this, handler](engine::Ref* sender, TouchType type) { (this->*handler)(sender, type); };
    };
    // Rows from the top: each centre one row height below the bottom edge
    // of the row above.
    float centre = 0;
    auto place = [&](engine::ui::Button* row, bool first) {
        const float rowHeight = row->getContentSize().height;
        // Centres lie one and a half row heights apart. With an inner height of 660 and rows of
        // 100 they fall at 610, 460, 310 and 160.
        centre = first ? inner.height - rowHeight / 2 : centre - rowHeight / 2 - rowHeight;
        row->setPosition(inner.width / 2, centre);
        list->addChild(row, 2);
    };

    _inviteButton = makeRow("fbicon.png", "Invite Friends");
    if (_inviteButton) {
        _inviteButton->addTouchEventListener(onRow(&Points::launchFriendInviteDialog));
        place(_inviteButton, true);
    }
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    _likeButton = makeRow("fbicon.png", "Like us on facebook");
    if (_likeButton) {
        _likeButton->addTouchEventListener(onRow(&Points::goToFBFanPage));
        // A row counts as the first when none above it could be made; this keeps the list starting
        // at the top even if a row is missing.
        place(_likeButton, !_inviteButton);
        // A task already rewarded, in this run or an earlier one, is greyed out from the start.
        if (settings->getBoolForKey(kFacebookLikeKey, false)) markDone(_likeButton);
    }
    _followButton = makeRow("twittericon.png", "Follow us on twitter");
    if (_followButton) {
        _followButton->addTouchEventListener(onRow(&Points::openTwitterFanPage));
        place(_followButton, !_inviteButton && !_likeButton);
        if (settings->getBoolForKey(kTwitterLikeKey, false)) markDone(_followButton);
    }
    // The advertisement row goes last, where the list has room for one more.
    _adsButton = makeRow("adsicon.png", "View Ads");
    if (_adsButton) {
        _adsButton->addTouchEventListener(onRow(&Points::showInterstitial));
        place(_adsButton, !_inviteButton && !_likeButton && !_followButton);
    }

    if (engine::Sprite* backImage = engine::Sprite::createWithSpriteFrameName("backbtn.png")) {
        engine::Sprite* pressed = engine::Sprite::createWithSpriteFrameName("backbtn.png");
        if (pressed) pressed->setColor(kDoneGrey);
        engine::MenuItemSprite* back =
            engine::MenuItemSprite::create(backImage, pressed, [this](engine::Ref* sender) { goToTitleScene(sender); });
        back->setScale(1.2f);
        engine::Menu* menu = engine::Menu::create(back);
        menu->setPosition(ox + 0.32f * w, oy + 0.13f * h);
        addChild(menu, 1);
    }
    addChild(list);

    _banner = engine::Sprite::createWithSpriteFrameName(kRowFrame);
    if (_banner) {
        const engine::Size b = _banner->getContentSize();
        // Waits with its centre one full height below the screen edge, out of sight until notify
        // moves it.
        _banner->setPosition(w / 2, -b.height);
        addChild(_banner, 1);
        _bannerLabel = engine::Label::createWithBMFont("RegularFont.fnt", "100 Coins Awarded");
        if (_bannerLabel) {
            _bannerLabel->setScale(1.5f);
            _bannerLabel->setPosition(b.width / 2, b.height / 2);
            _banner->addChild(_bannerLabel, 1);
        }
    }

    schedule([this](float dt) { tick(dt); }, 1.0f, kTickKey);
    return true;
}

// Clears the shared pointer first, so a social answer that comes later can still pay but leaves
// the screen alone. The three listeners capture this and have to go before it does.
Points::~Points() {
    *_self = nullptr;
    dropListener(_likeReturnListener);
    dropListener(_followReturnListener);
    dropListener(_loginListener);
    services::NativeBridge* bridge = services::NativeBridge::getInstance();
    bridge->removeGroup(kAdSelectorGroup);
    bridge->removeGroup(kFollowSelectorGroup);
}

// Puts a listener in the slot that removes itself before running its action. The slot's old
// listener is dropped first, so repeated touches lead to one run. The lambda keeps the slot's
// address, which is why a slot must be a member that lives as long as the screen.
void Points::listenOnce(Slot& slot, const char* event, std::function<void()> action) {
    dropListener(slot);
    Slot* where = &slot;
    slot = engine::EventListenerCustom::create(event, [this, where, action](engine::EventCustom*) {
        // The dispatch keeps the listener (and this lambda) alive while it runs.
        const std::function<void()> run = action;
        // Emptied before the action runs, so that the action may fill the same slot again without
        // having its new listener removed.
        dropListener(*where);
        run();
    });
    dispatcher()->addEventListenerWithFixedPriority(slot, 1);
}

void Points::dropListener(Slot& slot) {
    if (slot && engine::Director::hasInstance()) dispatcher()->removeEventListener(slot);
    slot = nullptr;
}

void Points::giveCoins(int amount) {
    services::InventoryError error;
    services::InventoryService::getInstance()->giveItem("coins", amount, &error);
}

void Points::markDone(engine::ui::Button* row) {
    if (!row) return;
    // Both changes last as long as the row; a rebuilt screen gets them again from the stored flag.
    row->setEnabled(false);
    row->setColor(kDoneGrey);
}

void Points::launchFriendInviteDialog(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    auto* builder = engine::create(new quorl::facebook::RequestDialogBuilder());
    // The dialog can outlast the screen. The callback therefore takes a weak reference, and pays
    // before looking whether the screen is still there for the banner.
    std::weak_ptr<Points*> self = _self;
    builder->setTitle("Zarketa Assault")
        ->setMessage("Come help me take out some terrorists...")
        ->setCallback([self](int, const std::string& requestId, const std::vector<std::string>&) {
            // Only a sent request has an id; a cancelled dialog pays nothing.
            if (requestId.empty()) return;
            giveCoins(100);
            auto screen = self.lock();
            // Two checks are needed: the lock fails once the shared pointer is freed, and the
            // pointer inside is null as soon as the destructor has begun.
            if (screen && *screen) (*screen)->notify();
            engine::log("Friend invite successful");
        });
    builder->build()->show();
}

void Points::goToFBFanPage(engine::Ref* sender, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    quorl::facebook::Session* session = activeSession();
    engine::log("Facebook session status: %d", session ? static_cast<int>(session->getState()) : 0);
    if (session && session->isOpened()) {
        openFanPage();
        return;
    }
    engine::log("Attempting facebook login");
    FBManager::getInstance()->login();
    engine::log("Registering facebook return listener");
    // After the login the touch is replayed as if it had just ended. With the session now open it
    // takes the short way to openFanPage; a login that left no open session stops here. The sender
    // is passed along without being read.
    listenOnce(_loginListener, FBManager::kLoginCompleteEvent, [this, sender] {
        if (!sessionOpen()) return;
        engine::log("Points Scene After Login - re-attempt opening fan page");
        goToFBFanPage(sender, TouchType::ENDED);
    });
}

void Points::openFanPage() {
    engine::log("Open FB Fan Page ");
    // One check per return, however often the page was opened before it.
    listenOnce(_likeReturnListener, GameApplication::kAppResumedEvent, [this] { checkForFBLike(); });
    // The listener must be in place before the browser takes over, as the return to the app is
    // what triggers the check.
    engine::Application::openURL(zk::settings::socialPageUrl);
}

void Points::checkForFBLike() {
    if (!sessionOpen()) return;
    engine::log("FB checking for fan page like");
    std::weak_ptr<Points*> self = _self;
    quorl::facebook::Request* request = quorl::facebook::Request::create(
        std::string("/me/likes/") + zk::settings::socialPageId, engine::ValueMap{}, quorl::facebook::Request::GET,
        [self](int error, quorl::facebook::GraphObject* answer) {
            if (error != 0 || !answer) return;
            // An empty list counts as no like: nothing is paid or stored, so the row can be tried
            // again.
            if (answer->getPropertyAsList<quorl::facebook::GraphObject>("data").size() < 1) return;
            engine::UserDefault* settings = engine::UserDefault::getInstance();
            // Paid once: a second answer after the like was rewarded pays nothing.
            if (settings->getBoolForKey(kFacebookLikeKey, false)) return;
            giveCoins(100);
            // Two requests may be under way at once. The first answer pays and sets the flag, the
            // second finds it set and returns, so the total stays at 100.
            settings->setBoolForKey(kFacebookLikeKey, true);
            settings->flush();
            auto screen = self.lock();
            if (screen && *screen) {
                (*screen)->notify();
                // If the screen is gone, the stored flag greys the row when it is next built.
                markDone((*screen)->_likeButton);
            }
            engine::log("Facebook page liked");
        });
    request->execute();
}

void Points::openTwitterFanPage(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    engine::log("Going to twitter");
    // Same pattern as the fan page, but the check is a bridge message, and payment waits for the
    // handleTwitterFollow selector.
    listenOnce(_followReturnListener, GameApplication::kAppResumedEvent, [this] { checkForTWFollow(); });
    services::NativeBridge::getInstance()->send("openTwitterFanPage");
}

void Points::checkForTWFollow() { services::NativeBridge::getInstance()->send("checkForTwitterFollow"); }

void Points::handleTwitterFollow(engine::Node*, const engine::ValueMap& data) {
    // No data and no "following" entry both read as not following, so the row stays open for
    // another try.
    if (data.empty() || !followingOf(data)) return;
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Paid once: the row is done from then on.
    if (settings->getBoolForKey(kTwitterLikeKey, false)) return;
    giveCoins(100);
    engine::log("Award coins for rating");
    notify();
    settings->setBoolForKey(kTwitterLikeKey, true);
    settings->flush();
    markDone(_followButton);
    engine::log("This guy is following us on twitter oh!!!");
}

void Points::showInterstitial(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    engine::log("Show interstitial button pressed");
    // No coins are given here; that happens when the bridge calls awardPointsForAdView.
    services::NativeBridge::getInstance()->send("showInterstitial");
}

void Points::awardPointsForAdView(engine::Node*, const engine::ValueMap&) {
    // Pays when enough ticks have passed since the last payment. A refused view does not restart
    // the wait, as _time goes back to 0 only on payment.
    if (_time >= _adViewTimeOut) {
        giveCoins(10);
        notify();
        _adViewTimeOut = kAD_VIEW_DELAY;
        _time = 0;
    } else {
        char message[160];
        // This branch is reached only with the delay set and _time below it, so the difference is
        // above 0; after 45 ticks it is the delay minus 45.
        std::snprintf(message, sizeof message,
                      "Sorry you can only view an ad every 2 minutes. Please wait %d more seconds...",
                      static_cast<int>(kAD_VIEW_DELAY - _time));
        services::NativeBridge::getInstance()->send("showMessage", engine::ValueMap{{"message", engine::Value(message)}});
    }
    engine::log("Ad was clicked...");
}

void Points::notify() {
    if (!_banner) return;
    const float w = Util::screenSize().width;
    const float half = _banner->getContentSize().height / 2;
    // For a banner 100 high the centre rises to 50, where its lower edge meets the screen's, stays
    // 3 seconds and sinks to -50, just out of sight. The whole run takes 5 seconds.
    _banner->runAction(engine::Sequence::create(engine::MoveTo::create(1.0f, engine::Vec2(w / 2, half)),
                                                engine::DelayTime::create(3.0f),
                                                engine::MoveTo::create(1.0f, engine::Vec2(w / 2, -half))));
}

// Adds a whole second per call whatever the real interval was, so the wait is counted in ticks.
void Points::tick(float) { _time += 1.0f; }

void Points::goToTitleScene(engine::Ref*) { screen_navigation::clickThenPop(); }

void Points::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (screen_navigation::isBack(key)) goToTitleScene(nullptr);
}
