/*
 * Builds a practice screen around one live target and drives it frame by frame. init creates every
 * lasting node at once, including the explanation overlay, which starts hidden. A hit in
 * onTouchBegan sets flag and shows the overlay; tick then moves its menu each frame until
 * closeOverlay, reached from the exit button or the Back key, clears flag and hides it. The target
 * and the backdrop are process-wide pointers that init replaces and the destructor clears. Nodes
 * that could not be built stay null, so later uses check for that first.
 */
#include "Classes/HowToPlay.h"

#include "Classes/ScreenItems.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"

#include "engine/actions/ActionInterval.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

#include <cstdio>
#include <vector>

using screen_items::PressedLook;

bool HowToPlay::flag = false;
engine::ui::Button* HowToPlay::backprite = nullptr;
float HowToPlay::time_passed = 0;
Terrorist* HowToPlay::terrorist = nullptr;

namespace {

constexpr const char* kKillSound = "terrorist_killed.aac";
constexpr const char* kTextFont = "Vanilla";
// Both text sizes are multiplied by Util::getArtScaleFactor() where the labels are built: 40 at a
// factor of 2 gives 80.
constexpr float kTextSize = 40;
constexpr float kNiceWorkSize = 50;

// Appends ".ttf" to a bare font name, so "Vanilla" gives "Vanilla.ttf". The buffer holds 63
// characters and the terminator, so snprintf cuts off a name longer than 59 characters instead of
// overrunning.
std::string fontFile(const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "%s.ttf", name);
    return file;
}

// The power-up explanations, top to bottom: a text, or (icon true) a sprite frame.
struct OverlayEntry {
    bool icon;
    const char* content;
};

// The items are stacked in this order, so each icon must stay directly before the text that
// explains it. The last text must stay last, as it tells the player how to leave.
const OverlayEntry kOverlay[] = {
    {false,
     "--PowerUps--\n\nThere are Four power-ups that helps you in the game play,\nthey can be located at the top-left "
     "corner of the game screen.\n\n"},
    {true, "bombicon.png"},
    {false,
     "This is the bomb power-up and it takes out a certain amount\n of terrorists in the drop area.You can always buy "
     "more from the store\n\n"},
    {true, "shakabulaicon.png"},
    {false,
     "This is the shakabula power-up and it takes out all the terrorists that are\n presently up and gives you time to "
     "catch your breath.\n\n"},
    {true, "shieldicon.png"},
    {false,
     "This is the shield power-up and it protects you from enemy shot for three\n consecutive times.You can always "
     "buy with coins earned in the game\n\n"},
    {true, "extralivesicon.png"},
    {false,
     "These are the extra lives, and you can also buy more of them from the store\n with the coins you earn from "
     "playing the game.\n\n\npress back to continue..."},
};

// Wraps one entry as a menu item without a callback, so it can be stacked and scrolled but starts
// nothing when pressed. Gives null when the sprite or label cannot be made; init then leaves that
// entry out and the others close up.
engine::MenuItem* overlayItem(const OverlayEntry& entry) {
    if (entry.icon) {
        engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(entry.content);
        return icon ? engine::MenuItemSprite::create(icon, nullptr) : nullptr;
    }
    engine::Label* text =
        engine::Label::createWithTTF(entry.content, fontFile(kTextFont), kTextSize * Util::getArtScaleFactor(),
                                     engine::Size::ZERO, engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    return text ? engine::MenuItemLabel::create(text) : nullptr;
}

}  // namespace

// Null only when the scene itself cannot be made; if the layer fails, the caller still gets a
// scene, but an empty one.
engine::Scene* HowToPlay::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (HowToPlay* layer = HowToPlay::create()) scene->addChild(layer);
    return scene;
}

bool HowToPlay::init() {
    if (!initWithScreenName(kScreenName)) return false;

    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height;

    // Drawing order runs from the background at -2 and the shade at -1, through the panel, buttons
    // and fighter at 1 and the instruction at 2, to the overlay: backdrop 3, scrolling menu 4,
    // exit button 5. A new node of the normal screen must stay below 3 to be covered when the
    // overlay opens.
    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(0.5f * w, 0.5f * h);
        addChild(background, -2);
    }
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        shade->setPosition(0.5f * w, 0.5f * h);
        addChild(shade, -1);
    }
    if (engine::ui::Button* panel = screen_items::ninePatchPanel("innertransparentbg.png", engine::Size(574, 924))) {
        panel->setPosition(engine::Vec2(0.5f * w, 0.7f * h));
        panel->setScale(1.6f, 0.5f);
        panel->setOpacity(120);
        addChild(panel, 1);
    }

    screen_items::addIfPresent(
        this,
        screen_items::menuWith(screen_items::frameItem("howtoplay_text.png", PressedLook::Unchanged),
                               engine::Vec2(0.5f * w, 0.9f * h)),
        1);
    engine::MenuItemSprite* title = screen_items::frameItem("zarketatitle.png", PressedLook::Unchanged);
    if (title) title->setScale(1);
    screen_items::addIfPresent(this, screen_items::menuWith(title, engine::Vec2(0.5f * w, 0.5f * h)), 1);

    _instruction = engine::Label::createWithBMFont("RegularFont.fnt", kFirstInstruction);
    if (_instruction) {
        _instruction->setPosition(0.5f * w, 0.75f * h);
        _instruction->setScale(2);
        addChild(_instruction, 2);
    }

    engine::MenuItemSprite* back =
        screen_items::frameItem("backbtn.png", PressedLook::Unchanged, [this](engine::Ref* s) { GoToTitleScene(s); });
    if (back) back->setScale(1.2f);
    screen_items::addIfPresent(this, screen_items::menuWith(back, engine::Vec2(0.3f * w, 0.55f * h)), 1);
    screen_items::addIfPresent(
        this,
        screen_items::menuWith(screen_items::frameItem("playbtn.png", PressedLook::Unchanged,
                                                       [this](engine::Ref* s) { GoToZarketaAssault(s); }),
                               engine::Vec2(0.7f * w, 0.55f * h)),
        1);

    terrorist = Terrorist::create();
    if (terrorist) {
        terrorist->setPosition(0.5f * w, 0.2f * h);
        terrorist->setScale(1.5f);
        terrorist->start(true);
        addChild(terrorist, 1);
    } else {
        engine::log("HowToPlay: no fighter could be built (is \"sprite2.plist\" loaded?)");
    }

    // PLIST makes the names sprite frames rather than image files, so the sheet holding
    // "backbtn.png" must be loaded before this runs.
    _exitButton = engine::ui::Button::create("backbtn.png", "backbtn.png", "", engine::ui::Widget::TextureResType::PLIST);
    if (_exitButton) {
        const engine::Size exitSize = _exitButton->getContentSize();
        _exitButton->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        // With a centred anchor, half the button's size puts it flush in the top-left corner: a
        // 100 by 60 button on a screen 1000 high has its centre at (50, 970).
        _exitButton->setPosition(engine::Vec2(0.5f * exitSize.width, h - 0.5f * exitSize.height));
        _exitButton->addTouchEventListener([this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
            exitScrollingTutorial(sender, type);
        });
        _exitButton->setVisible(false);
        addChild(_exitButton, 5);
    }

    backprite = engine::ui::Button::create("ashbg.png");
    if (backprite) {
        backprite->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        backprite->setPosition(engine::Vec2(0.5f * w, 0.5f * h));
        backprite->setVisible(false);
        addChild(backprite, 3);
    }

    std::vector<engine::MenuItem*> items;
    for (const OverlayEntry& entry : kOverlay)
        if (engine::MenuItem* item = overlayItem(entry)) items.push_back(item);
    _scrollingMenu = engine::Menu::createWithArray(items);
    if (_scrollingMenu) {
        _scrollingMenu->alignItemsVertically();
        _scrollingMenu->setAnchorPoint(engine::Vec2(0.5f, 1));
        // Starts half a screen height below the bottom edge. tick and closeOverlay return the menu
        // to this same height, so the three places must change together.
        _scrollingMenu->setPosition(engine::Vec2(0.5f * w, -0.5f * h));
        // Closed at start: the overlay opens with the first successful tap.
        _scrollingMenu->setVisible(false);
        addChild(_scrollingMenu, 4);
    }

    setKeyboardEnabled(true);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    // Makes the engine call update each frame, which passes on to tick; without it the fighter
    // would not rise again and the overlay would not scroll.
    scheduleUpdate();
    return true;
}

HowToPlay::~HowToPlay() {
    // The nodes go with the tree; forget them only if they are this screen's
    // (a newer tutorial may have taken the process-wide pointers over).
    if (terrorist && terrorist->getParent() == this) terrorist = nullptr;
    if (backprite && backprite->getParent() == this) backprite = nullptr;
}

bool HowToPlay::onTouchBegan(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 location = touch->getLocation();
    // A tap while he is down or already dying is claimed but has no effect, so one kill cannot
    // play its sound or open the overlay twice.
    if (!terrorist || !terrorist->getIsUp() || terrorist->getIsDying()) return true;
    // The box is in this layer's coordinates and the touch in the world's; comparing them directly
    // relies on the layer being neither moved nor scaled.
    if (!terrorist->getBoundingBox().containsPoint(location)) return true;

    terrorist->wasTapped();
    engine::AudioEngine::getInstance()->playEffect(kKillSound);

    if (engine::Label* nice = engine::Label::createWithTTF(kNiceWork, fontFile(kTextFont),
                                                           kNiceWorkSize * Util::getArtScaleFactor(), engine::Size::ZERO,
                                                           engine::TextHAlignment::CENTER)) {
        nice->setScale(Util::getScale());
        nice->setPosition(location);
        nice->setVisible(true);
        addChild(nice, 3);
        // Both actions run together for one second: a tap at (300, 200) sends the text in an arc
        // to (370, 300) while it fades out.
        nice->runAction(engine::Spawn::create(engine::JumpBy::create(1.0f, engine::Vec2(70, 100), 90, 1),
                                              engine::FadeTo::create(1.0f, 0)));
    }

    if (_instruction) _instruction->setString(kReadyInstruction);

    // From the next frame on, tick scrolls the menu, and the Back key closes the overlay instead
    // of leaving the screen.
    flag = true;
    if (backprite) backprite->setVisible(true);
    if (_scrollingMenu) _scrollingMenu->setVisible(true);
    if (_exitButton) _exitButton->setVisible(true);
    return true;
}

void HowToPlay::tick(float dt) {
    // The test is strict and the excess is dropped: 4.99 plus a frame of 0.02 gives 5.01, which
    // restarts the fighter and sets the count to 0, not 0.01. This goes on while the overlay is
    // open.
    const float sum = time_passed + dt;
    if (sum > kRestartSeconds) {
        time_passed = 0;
        // The true flag keeps his shot from reaching a HUD.
        if (terrorist) terrorist->start(true);
    } else {
        time_passed = sum;
    }

    if (flag && _scrollingMenu) {
        const float h = Util::screenSize().height;
        // The step does not depend on dt, so the scrolling speed follows the frame rate. On a
        // screen 1000 high with a menu 800 high, the position climbs from -500 and returns there
        // once it passes 1800.
        _scrollingMenu->setPositionY(_scrollingMenu->getPositionY() + 1);
        if (_scrollingMenu->getPositionY() > h + _scrollingMenu->getContentSize().height)
            _scrollingMenu->setPositionY(-0.5f * h);
    }
}

void HowToPlay::exitScrollingTutorial(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    // The listener also hears the press, moves and cancellation; acting only on the release closes
    // the overlay once per press.
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    screen_navigation::click();
    closeOverlay();
}

// Clearing flag stops tick from moving the menu, and the position is reset so that the next
// opening starts with the first text. The instruction keeps its "ready" wording.
void HowToPlay::closeOverlay() {
    const engine::Size size = Util::screenSize();
    flag = false;
    if (_scrollingMenu) _scrollingMenu->setVisible(false);
    if (backprite) backprite->setVisible(false);
    if (_exitButton) _exitButton->setVisible(false);
    if (_scrollingMenu) _scrollingMenu->setPosition(engine::Vec2(0.5f * size.width, -0.5f * size.height));
}

void HowToPlay::GoToTitleScene(engine::Ref*) { screen_navigation::clickThenPop(); }

void HowToPlay::GoToZarketaAssault(engine::Ref*) {
    // Hands over the factory function rather than a finished scene, leaving the building of the
    // game to the helper.
    screen_navigation::clickThenPush(&ZarketaAssault::createScene, 1.0f);
}

// With the overlay open, the first Back only closes it and a second one leaves the screen; other
// keys are ignored.
void HowToPlay::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (!screen_navigation::isBack(key)) return;
    if (flag)
        closeOverlay();
    else
        GoToTitleScene(this);
}
