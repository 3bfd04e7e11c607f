/*
 * Builds the shop screen and carries out its purchases. A tap on a box goes through that box's
 * handler to buy, which asks the inventory service for the item, reports the outcome on the
 * sliding panel and then reads the coins again. The coin label sits in a process-wide pointer,
 * which lets the balance listener update it without holding a store. Each sprite and label is
 * tested before use, so a picture or font that fails to load leaves out its own part of the screen
 * and the rest still works.
 */
#include "Classes/Store.h"

#include "Classes/ScreenNavigation.h"
#include "Classes/StoreEventHandler.h"
#include "Classes/Util.h"

#include "engine/actions/ActionInterval.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "services/inventory/InventoryService.h"

#include <cstdio>
#include <string>

// The counted reference keeps the label object alive even apart from its parent, until the store's
// destructor sets this to null.
engine::RefPtr<engine::Label> coinNumber;

namespace {

constexpr const char* kBitmapFont = "RegularFont.fnt";
constexpr engine::Color3B kPressedGrey{128, 128, 128};

// One row per box. The price is display text only: buy passes just an item id, so changing a price
// here does not change what the service charges.
struct StoreBox {
    // On a 1000 by 600 screen the first box, at 0.165 and 0.7, lands at (165, 420).
    float x, y;  // fractions of the screen size
    void (Store::*handler)(engine::Ref*);
    const char* icon;
    const char* title;
    const char* description;
    const char* price;
};

// The boxes in the order they are built: three on top, two below.
const StoreBox kBoxes[] = {
    {0.165f, 0.7f, &Store::buyLife, "extralifeicon.png", "EXTRA LIFE", "Buy extra life to save you from one hit",
     "750 Coins"},
    {0.495f, 0.7f, &Store::buyLives, "extralivesicon.png", "EXTRA LIVES",
     "Buy extra lives to save you from three hits", "2000 Coins"},
    {0.83f, 0.7f, &Store::buyShield, "shieldicon.png", "SHIELD", "Buy shield to save you from hits for some time",
     "2000 Coins"},
    {0.165f, 0.3f, &Store::buyBomb, "bombicon.png", "BOMB", "Buy a bomb to takeout nine terrorists at once",
     "250 Coins"},
    {0.495f, 0.3f, &Store::buyShakabula, "shakabulaicon.png", "SHAKABULA", "Buy Shakabula to takeout all the terrorist",
     "5000 Coins"},
};

// Sixteen bytes hold the longest 32-bit value, "-2147483648", which is 11 characters and the
// terminator.
std::string formatInt(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

void playEffect(const char* sound) { engine::AudioEngine::getInstance()->playEffect(sound, false, 1.0f, 0.0f, 1.0f); }

// A menu item showing the frame, and the same frame tinted grey while held.
engine::MenuItemSprite* frameItem(const char* frame, const engine::MenuItem::Callback& callback) {
    // Two sprites of the same frame are needed: the tint on one must not show on the other, and a
    // node can have only one parent.
    engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(frame);
    engine::Sprite* pressed = engine::Sprite::createWithSpriteFrameName(frame);
    // One missing sprite is enough to give null, so callers must test the result before adding it.
    if (!normal || !pressed) return nullptr;
    pressed->setColor(kPressedGrey);
    return engine::MenuItemSprite::create(normal, pressed, callback);
}

}  // namespace

engine::Scene* Store::createScene() {
    engine::Scene* scene = engine::Scene::create();
    // If no layer can be made, the scene comes back empty rather than null.
    if (Store* layer = Store::create()) scene->addChild(layer);
    return scene;
}

bool Store::init() {
    if (!initWithScreenName(kScreenName)) return false;
    setKeyboardEnabled(true);

    // The event carries the address of an int that lives only while the event is being dispatched,
    // so the value is turned into text here and the pointer is not kept. An event that arrives
    // before the label exists is ignored.
    _balanceListener = engine::EventListenerCustom::create(
        StoreEventHandler::kBalanceUpdatedEvent, [](engine::EventCustom* event) {
            auto* balance = static_cast<const int*>(event->getUserData());
            if (balance && coinNumber) coinNumber->setString(formatInt(*balance));
        });
    // This registration names no node, so it does not end with the layer by itself; the destructor
    // has to remove it.
    getEventDispatcher()->addEventListenerWithFixedPriority(_balanceListener, 1);

    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height;
    const float art = Util::getArtScaleFactor();

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(w / 2, h / 2);
        Util::scaleSprite(background);
        addChild(background, -1);
    }
    // It has the same z as the background and is added after it, so it is drawn over it.
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        const engine::Size win = engine::Director::getInstance()->getWinSize();
        shade->setPosition(win.width / 2, win.height / 2);
        addChild(shade, -1);
    }

    if (engine::MenuItemSprite* back = frameItem("backbtn.png", [this](engine::Ref* sender) { goBack(sender); })) {
        // With the menu at (0, h), the top-left anchor pins the button into the top-left corner of
        // the screen whatever its size.
        back->setAnchorPoint(engine::Vec2(0, 1));
        engine::Menu* menu = engine::Menu::create(back);
        menu->setPosition(0, h);
        addChild(menu, 5);
    }

    // The coin label sits right of the coin whether or not its frame loads.
    engine::Size coinSize;
    if (engine::Sprite* coin = engine::Sprite::createWithSpriteFrameName("coin.png")) {
        // A coin of 60 by 60 gets its centre at (40, 40), ten points from both edges. The label
        // then starts at x = 80, ten points past the coin's right edge, at the same height.
        coinSize = coin->getContentSize();
        coin->setPosition(coinSize.width / 2 + 10, coinSize.height / 2 + 10);
        addChild(coin, 1);
    }
    coinNumber = engine::Label::createWithTTF(formatInt(0), "TOONISH.ttf", 50 * art);
    if (coinNumber) {
        // Anchored at its left edge, the number grows to the right as it gains digits and does not
        // run into the coin.
        coinNumber->setAnchorPoint(engine::Vec2(0, 0.5f));
        coinNumber->setPosition(coinSize.width + 20, coinSize.height / 2 + 10);
        coinNumber->setColor(engine::Color3B::YELLOW);
        addChild(coinNumber, 2);
    }
    // Balance events report only changes, so the opening figure has to be read once, after the
    // label exists.
    showBalance();

    if (engine::Sprite* title = engine::Sprite::createWithSpriteFrameName("store_text.png")) {
        title->setPosition(w / 2, 0.9f * h);
        addChild(title, 2);
    }

    for (const StoreBox& box : kBoxes) {
        // The member pointer is copied into the lambda, so one piece of code serves each row: the
        // first box ends in buyLife, the last in buyShakabula.
        auto handler = box.handler;
        engine::MenuItemSprite* item =
            frameItem("storebox.png", [this, handler](engine::Ref* sender) { (this->*handler)(sender); });
        if (!item) continue;
        // The parts are placed in the box's own coordinates, from its lower left corner. In a box
        // of 300 by 200 the icon sits at (60, 140) and the title begins at x = 90 on the same
        // height.
        const engine::Size b = item->getContentSize();
        if (engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(box.icon)) {
            icon->setPosition(0.2f * b.width, 0.7f * b.height);
            item->addChild(icon, 1);
        }
        if (engine::Label* title = engine::Label::createWithBMFont(kBitmapFont, box.title)) {
            title->setAlignment(engine::TextHAlignment::LEFT);
            title->setAnchorPoint(engine::Vec2(0, 0.5f));
            title->setScale(1.5f);
            title->setPosition(0.3f * b.width, 0.7f * b.height);
            item->addChild(title, 2);
        }
        // The text area is half the box high and centred at a quarter of its height, so it fills
        // the lower half.
        if (engine::Label* description =
                engine::Label::createWithTTF(box.description, "Vanilla.ttf", 30 * art,
                                             engine::Size(0.8f * b.width, 0.5f * b.height),
                                             engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP)) {
            description->setPosition(0.5f * b.width, 0.25f * b.height);
            item->addChild(description, 2);
        }
        if (engine::Label* price = engine::Label::createWithBMFont(kBitmapFont, box.price)) {
            price->setColor(engine::Color3B::YELLOW);
            price->setScale(1.5f);
            // Centred on the box's bottom edge: half the label's own height up.
            price->setPosition(0.5f * b.width, price->getContentSize().height / 2);
            item->addChild(price, 2);
        }
        engine::Menu* menu = engine::Menu::create(item);
        menu->setPosition(box.x * w, box.y * h);
        addChild(menu, 1);
    }

    if (engine::Sprite* panel = engine::Sprite::createWithSpriteFrameName("innertransparentbg2.png")) {
        const engine::Size p = panel->getContentSize();
        // A panel 100 high has its centre at -100 and so spans -150 to -50, wholly below the
        // screen until notify moves it.
        panel->setPosition(w / 2, -p.height);
        addChild(panel, 5);
        _noticePanel = panel;
        _noticeLabel = engine::Label::createWithBMFont(kBitmapFont, "");
        if (_noticeLabel) {
            _noticeLabel->setScale(1.5f);
            _noticeLabel->setPosition(p.width / 2, p.height / 2);
            panel->addChild(_noticeLabel, 1);
        }
    }
    return true;
}

Store::~Store() {
    // At shutdown the director may be gone before the store, so it is asked for only if it still
    // exists.
    if (_balanceListener && engine::Director::hasInstance())
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_balanceListener);
    _balanceListener = nullptr;
    _noticePanel = nullptr;
    coinNumber = nullptr;
}

void Store::showBalance() {
    services::InventoryError error;
    const int coins = services::InventoryService::getInstance()->getItemBalance("coins", &error);
    // A failed read shows 0, which is what the service answers then.
    if (coinNumber) coinNumber->setString(formatInt(error ? 0 : coins));
}

// buyItem reports failure through error, not by a return value. The balance is read again on both
// paths, so the label ends on the service's own figure whether or not a balance event came.
void Store::buy(const std::string& itemId) {
    services::InventoryService* inventory = services::InventoryService::getInstance();
    services::InventoryError error;
    inventory->buyItem(itemId, &error);
    if (error) {
        inventory->logException("StoreAScene::getItemBalance", error);
        engine::log("Bad Error");
        notify(1);
    } else {
        notify(0);
    }
    showBalance();
}

// The ids in these handlers must match the ones the inventory service knows; the titles on the
// boxes play no part in the purchase.
void Store::buyLife(engine::Ref*) { buy("heart"); }
void Store::buyLives(engine::Ref*) { buy("heart_3"); }
void Store::buyShield(engine::Ref*) { buy("shield"); }
void Store::buyBomb(engine::Ref*) { buy("bomb"); }
void Store::buyShakabula(engine::Ref*) { buy("shakabula"); }

void Store::notify(int failed) {
    if (failed) {
        screen_navigation::click();
        if (_noticeLabel) _noticeLabel->setString(kInsufficientText);
    } else {
        playEffect(StoreEventHandler::kPurchaseSound);
        if (_noticeLabel) _noticeLabel->setString(kBoughtText);
    }
    // Without a panel the sound above is still heard; only the sliding notice is left out.
    if (!_noticePanel) return;
    const float w = Util::screenSize().width;
    // For a panel 100 high the centre rises to 50, so its lower edge rests on the screen's bottom
    // edge. It waits 1.5 seconds and sinks to -50, just out of sight, 3.5 seconds in all.
    const float half = _noticePanel->getContentSize().height / 2;
    // A second notice runs beside a first one still moving; neither is stopped.
    _noticePanel->runAction(engine::Sequence::create(engine::MoveTo::create(1.0f, engine::Vec2(w / 2, half)),
                                                     engine::DelayTime::create(1.5f),
                                                     engine::MoveTo::create(1.0f, engine::Vec2(w / 2, -half))));
}

void Store::goBack(engine::Ref*) { screen_navigation::clickThenPop(); }

void Store::GoToTitleScene() { engine::Director::getInstance()->popScene(); }

void Store::onKeyReleased(engine::KeyCode key, engine::Event*) {
    const int code = static_cast<int>(key);
    engine::log("Key press detected: %d", code);
    if (screen_navigation::isBack(key)) {
        engine::log("it shud get here");
        GoToTitleScene();
    }
}
