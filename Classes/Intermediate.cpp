/*
 * Offers the choice between shopping and playing, and decides what playing means. init builds the
 * screen from a local table of entries whose callbacks lead to the GoTo methods.
 * GoToZarketaAssault reads a stored marker: when it is set, a game is pushed on top of this
 * screen; otherwise the tutorial replaces this screen, and the marker, the kill count and the
 * starter items are written once.
 */
#include "Classes/Intermediate.h"

#include "Classes/HowToPlay.h"
#include "Classes/Missions.h"
#include "Classes/ScreenItems.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Store.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"

#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/Button.h"
#include "services/inventory/InventoryService.h"

using screen_items::PressedLook;

namespace {

constexpr float kFadeSeconds = 1.0f;

// Inventory item names; each one is given kStarterAmount times, so the kit comes to nine items.
const char* const kStarterKit[] = {"shield", "bomb", "shakabula"};

}  // namespace

engine::Scene* Intermediate::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (Intermediate* layer = Intermediate::create()) scene->addChild(layer);
    return scene;
}

bool Intermediate::init() {
    if (!initWithScreenName(kScreenName)) return false;
    setKeyboardEnabled(true);

    const engine::Size size = Util::screenSize();
    const float W = size.width, H = size.height;

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(W / 2, H / 2);
        addChild(background, -2);
    }
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        shade->setPosition(W / 2, H / 2);
        addChild(shade, -1);
    }
    if (engine::ui::Button* panel = screen_items::ninePatchPanel("innertransparentbg.png", engine::Size(574, 924))) {
        panel->setOpacity(50);
        panel->setScale(1.3f, 1.0f);
        panel->setPosition(engine::Vec2(W / 2, H / 2));
        addChild(panel, 1);
    }

    // One row per entry. The table is local because positions depend on the screen size and
    // callbacks capture this layer. Rows with a null callback are plain captions.
    struct Item {
        const char* frame;
        PressedLook look;
        engine::Vec2 position;
        int z;
        engine::MenuItem::Callback callback;
    };
    const Item items[] = {
        {"armyourself_text.png", PressedLook::Unchanged, {W / 2, 0.9f * H}, 2, nullptr},
        {"armyourself_tnt.png", PressedLook::Unchanged, {W / 2, 0.75f * H}, 1, nullptr},
        {"selectammunition_text.png", PressedLook::Unchanged, {W / 2, 0.6f * H}, 1, nullptr},
        {"armyourself_button.png", PressedLook::Tinted, {W / 2, 0.45f * H}, 1,
         [this](engine::Ref* s) { GoToStoreScene(s); }},
        {"armyourself_play.png", PressedLook::Tinted, {W / 2, 0.25f * H}, 1,
         [this](engine::Ref* s) { GoToZarketaAssault(s); }},
        // No pressed look is named for it, so it takes the grey copy every menu item has.
        {"backbtn.png", PressedLook::Tinted, {0.35f * W, 0.15f * H}, 1,
         [this](engine::Ref* s) { GoToTitleScene(s); }},
    };
    for (const Item& item : items)
        screen_items::addIfPresent(
            this, screen_items::menuWith(screen_items::frameItem(item.frame, item.look, item.callback), item.position),
            item.z);
    return true;
}

void Intermediate::GoToZarketaAssault(engine::Ref*) {
    screen_navigation::click();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    engine::Director* director = engine::Director::getInstance();

    // The key reads opposite to its name: 0 or missing means a new installation, and 1 means the
    // first play has happened. Returning here keeps the kit and the count reset from running
    // again.
    if (settings->getIntegerForKey(kIsNewKey) != 0) {
        // Pushing keeps this screen underneath, so popping the game returns here. The first-play
        // branch replaces it instead, so popping the tutorial leads to the screen below this one.
        screen_navigation::push(ZarketaAssault::createScene(), kFadeSeconds);
        return;
    }

    // The first play of an installation goes through the tutorial.
    if (engine::Scene* tutorial = HowToPlay::createScene())
        director->replaceScene(engine::TransitionFade::create(kFadeSeconds, tutorial));
    // Written even when no tutorial could be built, and before the items are given, so the kit is
    // handed out in one attempt only. From here on the method uses no members of this layer, which
    // has just been replaced.
    settings->setIntegerForKey(kIsNewKey, 1);
    settings->setIntegerForKey(Missions::kKillsKey, 0);
    services::InventoryService* inventory = services::InventoryService::getInstance();
    for (const char* item : kStarterKit) {
        // A fresh error for each item; a failed gift neither stops the remaining ones nor is tried
        // again.
        services::InventoryError error;  // not looked at
        inventory->giveItem(item, kStarterAmount, &error);
    }
}

void Intermediate::GoToStoreScene(engine::Ref*) { screen_navigation::clickThenPush(&Store::createScene, kFadeSeconds); }

void Intermediate::GoToTitleScene(engine::Ref*) { screen_navigation::clickThenPop(); }

// Acts on release, and leaves by the same route as the on-screen back button.
void Intermediate::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (screen_navigation::isBack(key)) GoToTitleScene(this);
}
