/*
 * Builds the result screen hidden and reveals it when HUD::endGame calls gameover with the final
 * score. A back menu holds the shade and panels, a front menu the buttons and texts, and a
 * particle effect marks a new best. The leaderboard button branches on the social session: when
 * open it changes scene, otherwise it logs in and registers scoresListener, whose callback runs
 * leaderBoard again. That listener captures this, so the destructor must remove it before the
 * layer goes. The shown flag keeps Back inert until the result is up.
 */
#include "Classes/GameOver.h"

#include "Classes/FBManager.h"
#include "Classes/KovaniProfileManager.h"
#include "Classes/LeaderBoard.h"
#include "Classes/Store.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Title.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/quorl/facebook/Session.h"

#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"

#include <cstdio>
#include <string>

namespace {

using screen_navigation::click;

bool sessionOpen() {
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    return session && session->isOpened();
}

// A nine-slice panel of a sprite frame, used as an image only.
engine::ui::Button* panel(const std::string& frame, float width, float height) {
    engine::ui::Button* button = engine::ui::Button::create();
    if (!button) return nullptr;
    button->setScale9Enabled(true);
    // A frame that cannot be loaded gives null, and init then leaves that panel out of the back
    // menu.
    if (!button->loadTextureNormal(frame, engine::ui::Widget::TextureResType::PLIST)) return nullptr;
    button->setContentSize(engine::Size(width, height));
    button->setTouchEnabled(false);
    return button;
}

// An item that only shows a sprite frame: pressing it changes nothing.
engine::MenuItemImage* pictureItem(const std::string& frame) {
    return engine::MenuItemImage::createWithSpriteFrameNames(frame, frame);
}

engine::MenuItemImage* button(const std::string& frame, const engine::MenuItem::Callback& callback) {
    return engine::MenuItemImage::createWithSpriteFrameNames(frame, "", callback);
}

engine::Label* yellowText(const std::string& text) {
    engine::Label* label = engine::Label::createWithBMFont("RegularFont.fnt", text);
    if (!label) return nullptr;
    label->setScale(1.5f);
    label->setColor(engine::Color3B(255, 255, 0));
    return label;
}

// A missing node measures 0, so the offsets derived from it shrink to 0 and init can go on without
// null checks in the arithmetic.
float widthOf(const engine::Node* node) { return node ? node->getContentSize().width : 0; }
float heightOf(const engine::Node* node) { return node ? node->getContentSize().height : 0; }

// Skips a null item, so one missing image costs that item alone. The offset counts from the menu's
// own position.
void place(engine::Menu* menu, engine::Node* item, const engine::Vec2& offset) {
    if (!item) return;
    item->setPosition(offset);
    menu->addChild(item);
}

}  // namespace

bool GameOver::init() {
    // A plain layer: no screen name, so no bridge selectors.
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    const engine::Size screen = Util::screenSize();

    backMenu = engine::Menu::create();
    // The shade is the one back-menu item left enabled, since it has to take the touches that land
    // on the panels drawn over it.
    if (engine::MenuItemImage* shade = engine::MenuItemImage::create("ashbg.png", "ashbg.png")) place(backMenu, shade, {0, 0});
    if (engine::ui::Button* outer = panel("transparentbg.png", 715, 912)) {
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(outer, nullptr);
        item->setEnabled(false);  // an image: the shade below takes the touches
        place(backMenu, item, {0, 0});
    }
    if (engine::ui::Button* inner = panel("innertransparentbg.png", 574, 924)) {
        engine::MenuItemSprite* item = engine::MenuItemSprite::create(inner, nullptr);
        item->setEnabled(false);
        // 924 scaled by 0.4 is 369.6 high, and the bottom-centre anchor makes the panel grow
        // upwards from the menu's origin.
        item->setScale(1.0f, 0.4f);
        item->setAnchorPoint(engine::Vec2(0.5f, 0));
        place(backMenu, item, {0, 0});
    }
    backMenu->setVisible(false);
    addChild(backMenu, 0);

    engine::MenuItemImage* leaderboardButton = button("innertransparentbg2.png", [this](engine::Ref*) { leaderBoard(); });
    engine::MenuItemImage* scoreBackdrop = pictureItem("innertransparentbg2.png");
    engine::MenuItemImage* storeButton = button("storebtn.png", [this](engine::Ref*) { exit(); });
    engine::MenuItemImage* replayButton = button("replaybtn.png", [this](engine::Ref*) { replay(); });
    engine::MenuItemImage* menuButton = button("menubtn.png", [this](engine::Ref*) { mainMenu(); });
    engine::MenuItemImage* overText = pictureItem("gameover_text.png");
    engine::MenuItemImage* overHeading = pictureItem("gameovertext.png");
    engine::MenuItemImage* icon = pictureItem("fbicon.png");
    // These widths are the units of the layout. With r = 200 the replay and menu buttons sit at x
    // = 400 and -400, the score row at y = -250 and the leaderboard row at y = -500.
    const float r = widthOf(replayButton), l = widthOf(leaderboardButton), f = widthOf(icon);

    engine::Label* scoreText = yellowText("SCORE: 0");
    engine::Label* caption = yellowText("LEADERBOARD");
    if (scoreText) scoreText->setPosition(0, -1.25f * r);
    // With l = 600 and f = 60 the caption lies at x = -60 + 60 = 0, and the icon, placed further
    // down, at -240 + 30 = -210, to its left.
    if (caption) caption->setPosition(-0.1f * l + f, -2.5f * r);
    scoreLabel = scoreText ? engine::MenuItemLabel::create(scoreText) : nullptr;
    engine::MenuItemLabel* captionItem = caption ? engine::MenuItemLabel::create(caption) : nullptr;
    // The caption and the icon lie over the leaderboard button: as images
    // only, they let its touches through (and keep their colours).
    if (captionItem) {
        captionItem->setDisabledColor(engine::Color3B(255, 255, 0));
        captionItem->setEnabled(false);
    }
    if (icon) icon->setEnabled(false);
    if (storeButton) storeButton->setScale(1.5f);

    frontMenu = engine::Menu::create();
    place(frontMenu, leaderboardButton, {0, -2.5f * r});
    place(frontMenu, scoreBackdrop, {0, -1.25f * r});
    place(frontMenu, storeButton, {0, 0});
    place(frontMenu, replayButton, {2 * r, 0});
    place(frontMenu, menuButton, {-2 * r, 0});
    // Added without place, which would set a position on the item: the offset is already on the
    // label inside it. The caption is handled the same way.
    if (scoreLabel) frontMenu->addChild(scoreLabel);
    place(frontMenu, overText, {0, heightOf(overText)});
    place(frontMenu, overHeading, {0, 1.5f * heightOf(overText)});
    place(frontMenu, icon, {-0.4f * l + f / 2, -2.5f * r});
    if (captionItem) frontMenu->addChild(captionItem);
    frontMenu->setVisible(false);
    addChild(frontMenu, 1);

    if ((highScoreEffect = engine::ParticleSystem::create("highscore2.plist"))) {
        // Stopped here so that no particles show during play; gameover starts them with
        // resetSystem.
        highScoreEffect->stopSystem();
        highScoreEffect->setVisible(true);
        highScoreEffect->setPosition(screen.width / 2, 0.35f * screen.height);
        addChild(highScoreEffect, 3);
    }
    return true;
}

// The waiting listener's callback uses this layer, so it may not outlive it.
GameOver::~GameOver() { stopWaitingForScores(); }

void GameOver::gameover(int score, bool newBest) {
    char line[64];
    if (newBest) {
        // The longest int has 11 characters, so prefix, number and terminator need 23 of the 64
        // bytes.
        std::snprintf(line, sizeof line, "HIGHSCORE: %d", score);
        if (highScoreEffect) highScoreEffect->resetSystem();
        // Uploads a new best when the session is already open; a closed session is not opened for
        // it here.
        if (sessionOpen()) KovaniProfileManager::getInstance()->updateScore(score);
    } else {
        std::snprintf(line, sizeof line, "SCORE:   %d", score);
    }
    if (scoreLabel) scoreLabel->setString(line);
    frontMenu->setVisible(true);
    backMenu->setVisible(true);
    // From here on onKeyReleased reacts to Back.
    shown = true;
    if (ZarketaAssault* game = Util::gameLayer()) {
        game->pause();
        game->stopAllActions();
    }
}

void GameOver::replay() {
    click();
    // Switches without a fade, unlike the store and the leaderboard. If no scene can be made, the
    // result stays on screen.
    if (engine::Scene* game = ZarketaAssault::createScene()) engine::Director::getInstance()->replaceScene(game);
}

void GameOver::mainMenu() {
    click();
    Title::mainMenu();
}

// Despite its name this opens the store, with a one-second fade.
void GameOver::exit() {
    click();
    if (engine::Scene* store = Store::createScene())
        engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(1.0f, store));
}

// Runs up to twice for one press: first without a session, which starts the login and the wait,
// then again from the listener, when the open session leads to the board.
void GameOver::leaderBoard() {
    click();
    if (sessionOpen()) {
        if (engine::Scene* board = LeaderBoard::createScene())
            engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(1.0f, board));
        return;
    }
    FBManager::getInstance()->login();
    // One wait at a time: a second press while the login is on its way adds
    // no second listener (which would open the leaderboard twice).
    if (scoresListener) return;
    scoresListener = engine::EventListenerCustom::create(kScoresUploadedEvent, [this](engine::EventCustom*) {
        // The wait ends before leaderBoard runs again: if the session is still not open, that call
        // finds scoresListener empty and can register a fresh one.
        stopWaitingForScores();
        leaderBoard();
    });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(scoresListener.get(), 1);
}

void GameOver::stopWaitingForScores() {
    if (!scoresListener) return;
    // At shutdown the director may already be gone, so its existence is checked before its
    // dispatcher is asked for.
    if (engine::Director::hasInstance() && scoresListener->isRegistered())
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(scoresListener.get());
    // Emptying the pointer also makes isWaitingForScores false and lets a later press wait again.
    scoresListener.reset();
}

void GameOver::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (!screen_navigation::isBack(key)) return;
    if (!shown) return;
    // Takes the same path as the menu button, click included.
    mainMenu();
}
