/*
 * Builds the main menu and runs its drifting landscape, sound switch, drop-down panel and rolling
 * credits. init creates everything once; after that tick moves the landscape and, while flat is
 * set, the credits text. The landscape sprites, the sound sprites and flat are process-wide, so a
 * newer title overwrites the pointers, and the destructor clears only those that still lead to its
 * own node. Most menu items click and push a scene over this one, while the leaderboard needs an
 * open session and otherwise logs in and waits for an event before trying again.
 */
#include "Classes/Title.h"

#include "Classes/FBManager.h"
#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/KovaniProfileManager.h"
#include "Classes/LeaderBoard.h"
#include "Classes/Points.h"
#include "Classes/Rank.h"
#include "Classes/ScreenItems.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Util.h"
#include "Classes/quorl/facebook/Session.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/Button.h"
#include "services/bridge/NativeBridge.h"

#include <algorithm>
#include <cstdio>
#include <memory>

// These pointers own nothing: the sprites live in the title's node tree, so a pointer must be
// cleared before its title goes. The drifting pairs are bG with bG_clone and midG with midG_clone;
// the other landscape layers stand still.
engine::Sprite* sky = nullptr;
engine::Sprite* bG2 = nullptr;
engine::Sprite* bG = nullptr;
engine::Sprite* bG_clone = nullptr;
engine::Sprite* midG = nullptr;
engine::Sprite* midG_clone = nullptr;
engine::Sprite* foreG = nullptr;
engine::Sprite* snd = nullptr;
engine::Sprite* pressedsound = nullptr;
// True while the credits page is open. It makes tick roll the text and makes the Back key close
// the page instead of ending the game.
bool flat = false;

namespace {

using engine::ui::Button;
using screen_items::PressedLook;
using engine::ui::Widget;

constexpr const char* kStartFrameFormat = "start/%04d";
constexpr int kStartFrames = 33;
// The 33 frames take 3.3 seconds, so with the 5 second pause one round lasts 8.3 seconds.
constexpr float kStartFrameTime = 0.1f;
constexpr float kStartPause = 5.0f;
constexpr float kCreditsFontSize = 40;
constexpr float kCreditsSpeed = 2;      // points per frame
// On a screen 600 high the top of the text climbs from 0 to 1680 before it starts over, about 840
// steps of 2 points.
constexpr float kCreditsRestart = 2.8f;  // of the height
constexpr float kDropDownTime = 0.5f;
constexpr float kDropDownTravel = 0.6f;  // of the panel's height

constexpr const char* kCreditsText =
    "ZARKETA ASSAULT\n"
    "\n"
    "-- DIRECTION --\n"
    "The Tolvex game team\n"
    "\n"
    "-- GRAPHICS --\n"
    "Battlefield, fighters and buttons:\n"
    "the Tolvex art desk\n"
    "\n"
    "-- PROGRAMMING --\n"
    "The Tolvex engine crew\n"
    "\n"
    "-- PUBLIC RELATIONS --\n"
    "Tolvex publishing\n"
    "\n"
    "-- SOUND EFFECTS AND MUSIC --\n"
    "Effects and music made in-house\n"
    "Typefaces: Comic Neue (SIL Open Font License)\n"
    "and DejaVu (Bitstream Vera licence)\n"
    "\n"
    "Thank you for playing!";

// A picture that cannot be loaded gives null and adds nothing, so the landscape pointers may be
// null and have to be tested wherever they are used.
engine::Sprite* fileSprite(const char* file, const engine::Vec2& position, engine::Node* parent, int z) {
    engine::Sprite* sprite = engine::Sprite::create(file);
    if (!sprite) return nullptr;
    sprite->setPosition(position);
    parent->addChild(sprite, z);
    return sprite;
}

// Used as the y of a sprite anchored at its centre, this rests the picture's lower edge on the
// bottom of the screen. A missing node counts as 0.
float halfHeight(const engine::Node* node) { return node ? 0.5f * node->getContentSize().height : 0; }

// Clears a process-wide pointer when it still points at what this title made.
void clearIfMine(engine::Sprite*& pointer, const engine::Node* owner) {
    if (!pointer) return;
    // The walk goes up through all the parents because the sprites sit at different depths: the
    // sky is a direct child of the title, but the sound sprites are inside a menu item inside a
    // menu.
    for (const engine::Node* n = pointer; n; n = n->getParent()) {
        if (n == owner) {
            pointer = nullptr;
            return;
        }
    }
}

}  // namespace

engine::Scene* Title::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (Title* layer = Title::create()) scene->addChild(layer);
    return scene;
}

void Title::mainMenu() {
    // The running scene is replaced, not covered, so Back cannot return to it.
    if (engine::Scene* scene = createScene()) engine::Director::getInstance()->replaceScene(scene);
}

bool Title::init() {
    if (!initWithScreenName(kScreenName)) return false;
    engine::log("Starting title screen");
    setKeyboardEnabled(true);

    auto* audio = engine::AudioEngine::getInstance();
    // Music left over from another screen is ended first, so the title's own track starts from its
    // beginning.
    audio->stopBackgroundMusic();
    audio->playBackgroundMusic(kMusic, true);

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = Util::screenSize();
    const float w = visible.width, h = visible.height;
    const engine::Size win = director->getWinSize();
    const float W = win.width, H = win.height;
    const engine::Vec2 origin = director->getVisibleOrigin();

    // The panorama: two copies of the hills and of the mid-ground, one screen
    // width apart, drift right under a still sky, far hills and foreground.
    sky = fileSprite("sky.png", {0.5f * w, 0.5f * h}, this, -5);
    bG2 = engine::Sprite::create("background2.png");
    if (bG2) {
        bG2->setPosition(0.5f * w, halfHeight(bG2));
        addChild(bG2, -4);
    }
    bG = engine::Sprite::create("background-1.png");
    if (bG) {
        bG->setPosition(0.5f * w, halfHeight(bG));
        addChild(bG, -3);
    }
    // With a screen 1000 wide the original is centred at 500 and the copy at -500, so the copy
    // comes in from the left as the original leaves on the right.
    bG_clone = fileSprite("background-1.png", {-0.5f * w, halfHeight(bG)}, this, -3);
    midG = fileSprite("mid-ground.png", {0.5f * w, 0.5f * h}, this, -2);
    // The animated sprite is a child of the mid-ground and drifts along with it. Its position is
    // therefore measured from the picture's lower left corner, and without the picture it is not
    // built at all.
    if (midG) {
        _startSprite = engine::Sprite::createWithSpriteFrameName("start/0000");
        if (_startSprite) {
            _startSprite->setPosition(0.5f * w, 0.5f * h + 30);
            midG->addChild(_startSprite, 1);
            engine::Animation* animation = engine::Animation::create();
            animation->setDelayPerUnit(kStartFrameTime);
            char name[32];
            for (int i = 1; i <= kStartFrames; ++i) {
                std::snprintf(name, sizeof name, kStartFrameFormat, i);
                animation->addSpriteFrameWithName(name);
            }
            // An animation that found none of its frames is not run; the sprite then just keeps
            // its first picture.
            if (animation->getFrameCount() > 0) {
                _startSprite->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::DelayTime::create(kStartPause), engine::Animate::create(animation))));
            }
        }
    }
    midG_clone = engine::Sprite::create("mid-ground.png");
    if (midG_clone) {
        midG_clone->setPosition(-0.5f * w, halfHeight(midG_clone));
        addChild(midG_clone, -2);
    }
    foreG = engine::Sprite::create("fore-ground.png");
    if (foreG) {
        foreG->setPosition(0.5f * w, halfHeight(foreG));
        addChild(foreG, -1);
    }

    // Display only: no action, no menu.
    if (auto* title = engine::MenuItemImage::createWithSpriteFrameNames("zarketatitle.png", "")) {
        title->setScale(2);
        title->setPosition(0.5f * W, 0.85f * H);
        addChild(title, 1);
    }

    addMenuItem(screen_items::frameItem("Start_startpage.png", PressedLook::Tinted, [this](engine::Ref* s) { GoToIntermediateScene(s); }),
                {0.5f * w, 0.4f * h});

    // The sound item shows the stored state; a first run counts as on.
    const bool soundOn = engine::UserDefault::getInstance()->getBoolForKey(kSoundKey, true);
    const char* soundFrame = soundOn ? kSoundOnFrame : kSoundOffFrame;
    // Both sprites start from the same frame, so the pressed look is a tinted copy of the current
    // state. applySound later changes the two together.
    snd = engine::Sprite::createWithSpriteFrameName(soundFrame);
    pressedsound = engine::Sprite::createWithSpriteFrameName(soundFrame);
    if (snd && pressedsound) {
        pressedsound->setColor(engine::MenuItemSprite::kPressedTint);
        addMenuItem(engine::MenuItemSprite::create(snd, pressedsound, [this](engine::Ref* s) { soundSettings(s); }),
                    {origin.x + 0.95f * W, origin.y + 0.9f * H});
    } else {
        // A sprite that never joins a parent is released by the engine, so one left over from a
        // half-made pair must not stay in a shared pointer that applySound would use.
        snd = pressedsound = nullptr;
    }

    if (auto* leaderboard = screen_items::frameItem("leaderboardicon.png", PressedLook::Tinted, [this](engine::Ref* s) { goToLeaderBoard(s); })) {
        leaderboard->setScale(0.4f);
        addMenuItem(leaderboard, {0.95f * W, 0.5f * H});
    }
    addMenuItem(screen_items::frameItem("earn.png", PressedLook::Tinted, [this](engine::Ref* s) { GoToPointsScene(s); }), {0.5f * W, 0.1f * H});
    // No pressed image: the item keeps its look while held.
    addMenuItem(screen_items::frameItem("howtoplay_startpage.png", PressedLook::Unchanged,
                                        [this](engine::Ref* s) { GoToHowToPlay(s); }),
                {origin.x + 0.85f * W, origin.y + 0.1f * H});

    buildCreditsPage();
    buildDropDown();
    // This needs the two sound sprites in place, and it also brings the volumes in line with the
    // stored setting, since the music was started before that setting was read.
    applySound(soundOn);

    scheduleUpdate();
    return true;
}

void Title::addMenuItem(engine::MenuItem* item, const engine::Vec2& position) {
    // The helpers that build the items may give null, and testing it here spares each caller the
    // check.
    if (!item) return;
    engine::Menu* menu = engine::Menu::create(item);
    // The item sits on the menu's own origin, so the menu's position alone decides where it
    // appears.
    item->setPosition(engine::Vec2::ZERO);
    menu->setPosition(position);
    addChild(menu, 1);
}

void Title::buildCreditsPage() {
    const engine::Size visible = Util::screenSize();
    const float w = visible.width, h = visible.height;

    // A button without a handler, so it takes the touches it covers while shown.
    _creditsBackground = Button::create("ashbg.png");
    if (_creditsBackground) {
        _creditsBackground->setPosition(engine::Vec2(0.5f * w, 0.5f * h));
        _creditsBackground->setVisible(false);
        addChild(_creditsBackground, 3);

        char font[64];
        std::snprintf(font, sizeof font, "%s.ttf", "Vanilla");
        _creditsText = engine::Label::createWithTTF(kCreditsText, font, kCreditsFontSize * Util::getArtScaleFactor(),
                                                    engine::Size::ZERO, engine::TextHAlignment::CENTER,
                                                    engine::TextVAlignment::TOP);
        if (_creditsText) {
            _creditsText->setAnchorPoint(engine::Vec2(0.5f, 1));
            // With its anchor at the top edge and y at 0, the whole text hangs below the
            // background's lower edge and rolls up into view from there.
            _creditsText->setPosition(0.5f * w, 0);
            _creditsBackground->addChild(_creditsText, 1);
        }
    }

    // This button is a child of the layer, above the background and not inside it, so the two have
    // to be shown and hidden together.
    _creditsBack = Button::create("backbtn.png", "backbtn.png", "", Widget::TextureResType::PLIST);
    if (_creditsBack) {
        const engine::Size size = _creditsBack->getContentSize();
        // A button of 80 by 60 on a screen 600 high is centred at (40, 570), which puts it exactly
        // into the top-left corner.
        _creditsBack->setPosition(engine::Vec2(0.5f * size.width, h - 0.5f * size.height));
        _creditsBack->setVisible(false);
        _creditsBack->addTouchEventListener([this](engine::Ref* s, TouchType t) { exitCredits(s, t); });
        addChild(_creditsBack, 4);
    }
}

void Title::buildDropDown() {
    _dropDown = engine::Sprite::create("dropdownbg.png");
    if (!_dropDown) return;
    const float H = engine::Director::getInstance()->getWinSize().height;
    // With a window 600 high and a panel 200 high, the centre goes to 660 and the lower edge to
    // 560, so a strip of 40 shows.
    const engine::Size panel = _dropDown->getContentSize();
    const float pw = panel.width, ph = panel.height;
    // Only its lowest fifth peeks from the top-left corner.
    _dropDown->setPosition(0.5f * pw, H + 0.3f * ph);
    addChild(_dropDown, kDropDownZOrder);

    // The touch handler is passed as a member pointer, so each button can share this code. A
    // picture that fails to load gives null, and the member that receives it is tested before
    // later use.
    auto makeButton = [this](const char* image, Widget::TextureResType source, const engine::Vec2& position,
                             void (Title::*handler)(engine::Ref*, TouchType)) -> Button* {
        Button* button = Button::create(image, "", "", source);
        if (!button) return nullptr;
        button->setPosition(position);
        button->addTouchEventListener([this, handler](engine::Ref* s, TouchType t) { (this->*handler)(s, t); });
        _dropDown->addChild(button);
        return button;
    };
    // The two chevrons share one spot on the visible strip. Only one at a time is shown and takes
    // touches, and the down one comes first because the panel starts closed.
    _chevronDown = makeButton("chevron-down.png", Widget::TextureResType::LOCAL, {0.5f * pw, 0.1f * ph},
                              &Title::showDropDown);
    _chevronUp =
        makeButton("chevron-up.png", Widget::TextureResType::LOCAL, {0.5f * pw, 0.1f * ph}, &Title::hideDropDown);
    if (_chevronUp) {
        _chevronUp->setVisible(false);
        _chevronUp->setTouchEnabled(false);
    }
    _missions =
        makeButton("missions.png", Widget::TextureResType::LOCAL, {0.5f * pw, 0.3f * ph}, &Title::GoToRankScreen);
    _credits = makeButton("ibuttonforcredits.png", Widget::TextureResType::PLIST, {0.5f * pw, 0.5f * ph},
                          &Title::showCreditsPage);
}

// The body runs before the base class takes the node tree apart, so clearIfMine can still follow
// the parents up to this title.
Title::~Title() {
    // Another title may hold the shared pointers by now: clear only our own.
    for (engine::Sprite** pointer : {&sky, &bG2, &bG, &bG_clone, &midG, &midG_clone, &foreG, &snd, &pressedsound})
        clearIfMine(*pointer, this);
    if (engine::Director::hasInstance()) {
        engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        // Each waiting listener holds a pointer to this title, so one left in the dispatcher would
        // call into a destroyed object at the next upload of scores.
        for (auto& wait : _leaderboardWaits) dispatcher->removeEventListener(wait);
    }
    _leaderboardWaits.clear();
}

void Title::onEnterTransitionDidFinish() {
    KovaniScene::onEnterTransitionDidFinish();
    // This is sent on each arrival, including the return from a screen that was pushed over the
    // title.
    services::NativeBridge::getInstance()->send("fetchUserAgent", engine::ValueMap{});
    // The flag is tested when the delay has run out, not when the action is queued, so a start
    // made by the other route in the meantime is noticed. As an action of this node, the wait does
    // not outlive the title.
    runAction(engine::Sequence::create(engine::DelayTime::create(kProfileStartDelay), engine::CallFunc::create([] {
        // Started once per process: by this or by the push ids, whichever comes first.
        if (KovaniProfileManager::isKovaniInitialized()) return;
        // The flag is set before the manager is fetched, so code that runs during its creation
        // already sees it as started.
        KovaniProfileManager::setKovaniInitialized(true);
        KovaniProfileManager::getInstance();
        engine::log("Initializing kovani after time out...");
    })));
}

void Title::tick(float) {
    const float w = Util::screenSize().width;
    const float h = Util::screenSize().height;
    // The mid-ground moves 1 point a call and the hills a quarter of that, which makes the hills
    // look farther away.
    for (engine::Sprite* layer : {midG, midG_clone})
        if (layer) layer->setPositionX(layer->getPositionX() + 1);
    // On a screen 1000 wide a copy that reaches 1501 jumps to -499 while its partner stands at
    // 501. They stay exactly 1000 apart, so no gap opens; the added 1 makes up for the step past
    // the limit.
    for (engine::Sprite* layer : {midG, midG_clone})
        if (layer && layer->getPositionX() > 1.5f * w) layer->setPositionX(-0.5f * w + 1);
    for (engine::Sprite* layer : {bG, bG_clone})
        if (layer) layer->setPositionX(layer->getPositionX() + 0.25f);
    // The same wrap with the smaller step: 1500.25 becomes -499.75 while the partner is at 500.25.
    for (engine::Sprite* layer : {bG, bG_clone})
        if (layer && layer->getPositionX() > 1.5f * w) layer->setPositionX(-0.5f * w + 0.25f);
    // The text rolls only while the page is open, so it stays where it was when the page closes.
    if (flat && _creditsText) {
        _creditsText->setPositionY(_creditsText->getPositionY() + kCreditsSpeed);
        if (_creditsText->getPositionY() > kCreditsRestart * h) _creditsText->setPositionY(0);
    }
}

// ---- menu items ------------------------------------------------------------------

void Title::GoToIntermediateScene(engine::Ref*) {
    screen_navigation::clickThenPush(&Intermediate::createScene, kFadeTime);
}

void Title::GoToPointsScene(engine::Ref*) {
    screen_navigation::clickThenPush(&Points::createScene, kFadeTime);
}

void Title::GoToHowToPlay(engine::Ref*) {
    screen_navigation::clickThenPush(&HowToPlay::createScene, kFadeTime);
}

// Off means volume 0, not a stop: the music runs on unheard and is picked up in mid-track when it
// is turned on again. The setting itself is not stored here, so init can call this without writing
// anything.
void Title::applySound(bool on) {
    auto* audio = engine::AudioEngine::getInstance();
    audio->setEffectsVolume(on ? kEffectsVolume : 0);
    audio->setBackgroundMusicVolume(on ? kMusicVolume : 0);
    const char* frame = on ? kSoundOnFrame : kSoundOffFrame;
    if (snd) snd->setSpriteFrame(std::string(frame));
    if (pressedsound) pressedsound->setSpriteFrame(std::string(frame));
}

void Title::soundSettings(engine::Ref*) {
    // The click starts before the volumes change, so it is played at the old level.
    screen_navigation::click();
    // A missing setting reads as off here (on when the screen is built), so
    // the first tap of a fresh install leaves the sound on and stores it.
    auto* settings = engine::UserDefault::getInstance();
    const bool on = !settings->getBoolForKey(kSoundKey, false);
    applySound(on);
    settings->setBoolForKey(kSoundKey, on);
}

void Title::goToLeaderBoard(engine::Ref*) {
    screen_navigation::click();
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    // A missing session is treated like a closed one and leads to the login.
    if (session && session->isOpened()) {
        screen_navigation::push(LeaderBoard::createScene(), kFadeTime);
        return;
    }
    FBManager::getInstance()->login();
    // Once the scores are up after the login, try again: the session is open then.
    auto self = std::make_shared<engine::EventListenerCustom*>(nullptr);
    // The listener has to remove itself but does not exist yet while its lambda is being written.
    // The shared holder solves this: the lambda keeps the holder, and the pointer is put into it
    // right after creation.
    auto* wait = engine::EventListenerCustom::create(KovaniProfileManager::kScoresUploadedEvent,
                                                     [this, self](engine::EventCustom*) {
        engine::EventListenerCustom* raw = *self;
        // It is removed before the retry, so one wait answers one event; otherwise each later
        // upload of scores would open the leaderboard again.
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(raw);
        auto it = std::find_if(_leaderboardWaits.begin(), _leaderboardWaits.end(),
                               [raw](const auto& held) { return held.get() == raw; });
        if (it != _leaderboardWaits.end()) _leaderboardWaits.erase(it);
        // This runs the whole method anew. With the session open it pushes the leaderboard; if it
        // is still closed, it logs in and waits once more.
        goToLeaderBoard(this);
    });
    *self = wait;
    getEventDispatcher()->addEventListenerWithFixedPriority(wait, 1);
    // The list keeps a reference to each pending wait, which is how the destructor finds the ones
    // that never fired.
    _leaderboardWaits.emplace_back(wait);
}

// ---- drop-down panel and credits ------------------------------------------------

void Title::showDropDown(engine::Ref*, TouchType type) {
    // The listener is called for the other phases of a touch as well, so acting only on ENDED
    // gives one move per tap.
    if (type != TouchType::ENDED || !_dropDown) return;
    screen_navigation::click();
    // The move is relative, so each one down has to be matched by one up; swapping the chevrons at
    // once keeps them alternating. For the panel 200 high the centre goes from 660 to 540, and the
    // visible part grows from 40 to 160.
    _dropDown->runAction(engine::MoveBy::create(
        kDropDownTime, engine::Vec2(0, -kDropDownTravel * _dropDown->getContentSize().height)));
    if (_chevronUp) {
        _chevronUp->setVisible(true);
        _chevronUp->setTouchEnabled(true);
    }
    if (_chevronDown) {
        _chevronDown->setVisible(false);
        _chevronDown->setTouchEnabled(false);
    }
}

void Title::hideDropDown(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED || !_dropDown) return;
    screen_navigation::click();
    // It covers the same distance as the way down, so the centre returns from 540 to 660 and the
    // panel does not creep.
    _dropDown->runAction(engine::MoveBy::create(
        kDropDownTime, engine::Vec2(0, kDropDownTravel * _dropDown->getContentSize().height)));
    if (_chevronDown) {
        _chevronDown->setVisible(true);
        _chevronDown->setTouchEnabled(true);
    }
    if (_chevronUp) {
        _chevronUp->setVisible(false);
        _chevronUp->setTouchEnabled(false);
    }
}

void Title::GoToRankScreen(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::clickThenPush(&Rank::createScene, kFadeTime);
}

void Title::showCreditsPage(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    // If the page is already open, a further tap only clicks and does not send the text back to
    // its start.
    if (flat) return;
    flat = true;
    // The text may have stopped halfway when the page was last closed, so it is put back to the
    // start.
    if (_creditsText) _creditsText->setPositionY(0);
    if (_creditsBackground) _creditsBackground->setVisible(true);
    if (_creditsBack) _creditsBack->setVisible(true);
}

void Title::exitCredits(engine::Ref*, TouchType type) {
    if (type != TouchType::ENDED) return;
    screen_navigation::click();
    // The closing itself is silent and kept apart from the click, so the Back key can use it
    // without a sound.
    closeCredits();
}

void Title::closeCredits() {
    if (!flat) return;
    if (_creditsBackground) _creditsBackground->setVisible(false);
    if (_creditsBack) _creditsBack->setVisible(false);
    flat = false;
}

void Title::onKeyReleased(engine::KeyCode key, engine::Event*) {
    engine::log("Key press detected: %d", static_cast<int>(key));
    if (!screen_navigation::isBack(key)) return;
    // Back first closes an open credits page. Only when none is open does it end the game, since
    // this screen does not pop to another one.
    if (flat) closeCredits();
    else engine::Director::getInstance()->end();
}
