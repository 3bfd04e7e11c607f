/*
 * Puts a pause button in the corner and a hidden menu over the screen, and switches between them
 * in togglePause. That method sets the flag, freezes or thaws the game through pauseActions, and
 * shows either the menu or the button, so the flag and the screen change together. The buttons and
 * the Back key share it; restarting and leaving go on to another scene instead.
 */
#include "Classes/Pause.h"

#include "Classes/GameOver.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Title.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"

#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"

namespace {

using screen_navigation::click;

// An item that only shows its image: pressing it changes nothing on screen,
// but it still takes the touches over it (the shade keeps them from the HUD).
engine::MenuItemImage* pictureItem(const std::string& file, bool spriteFrame) {
    return spriteFrame ? engine::MenuItemImage::createWithSpriteFrameNames(file, file)
                       : engine::MenuItemImage::create(file, file);
}

}  // namespace

bool Pause::init() {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    const engine::Size screen = Util::screenSize();
    const float H = screen.height;

    pauseButton = engine::MenuItemImage::createWithSpriteFrameNames("pausebtn.png", "",
                                                                    [this](engine::Ref* sender) { pause(sender); });
    if (pauseButton) {
        const engine::Size b = pauseButton->getContentSize();
        engine::Menu* corner = engine::Menu::create(pauseButton);
        pauseButton->setPosition(0, 0);
        // The button is centred on its menu's position, so half its size plus 10 leaves a margin
        // of 10: an image 80 wide is centred at x 50 and starts at 10.
        corner->setPosition(b.width / 2 + 10, (H - 10) - b.height / 2);
        addChild(corner, 2);
    } else {
        engine::log("Pause: the pause button \"pausebtn.png\" is missing");
    }

    engine::MenuItemImage* shade = pictureItem("ashbg.png", false);
    engine::MenuItemImage* panel = pictureItem("pausescene_bg.png", true);
    engine::MenuItemImage* title = pictureItem("pausetext.png", true);
    engine::MenuItemImage* restartItem = engine::MenuItemImage::createWithSpriteFrameNames(
        "replaybtn.png", "", [this](engine::Ref* sender) { restart(sender); });
    engine::MenuItemImage* menuItem = engine::MenuItemImage::createWithSpriteFrameNames(
        "menubtn.png", "", [this](engine::Ref* sender) { mainMenu(sender); });
    engine::MenuItemImage* resumeItem = engine::MenuItemImage::createWithSpriteFrameNames(
        "playbtn.png", "", [this](engine::Ref* sender) { resume(sender); });
    // Items are placed relative to the menu, spaced by the width of the resume button: at 100
    // wide, restart stands at -200 and main menu at 200. A missing image counts as 0 in the sums
    // and is skipped below.
    const float p = resumeItem ? resumeItem->getContentSize().width : 0;
    const float panelHeight = panel ? panel->getContentSize().height : 0;
    pauseMenu = engine::Menu::create();
    const std::pair<engine::MenuItemImage*, engine::Vec2> items[] = {
        {shade, {0, 0}},      {panel, {0, 20}},     {title, {0, panelHeight / 2}},
        {restartItem, {-2 * p, 0}}, {menuItem, {2 * p, 0}}, {resumeItem, {0, 0}},
    };
    // Added in table order, so the shade and the panel lie behind the buttons.
    for (const auto& [item, offset] : items) {
        if (!item) continue;
        item->setPosition(offset);
        pauseMenu->addChild(item);
    }
    pauseMenu->setVisible(false);
    addChild(pauseMenu, 1);
    return true;
}

void Pause::pause(engine::Ref*) {
    click();
    togglePause(true);
}

void Pause::resume(engine::Ref*) {
    click();
    togglePause(false);
}

void Pause::restart(engine::Ref*) {
    click();
    if (engine::Scene* game = ZarketaAssault::createScene()) engine::Director::getInstance()->replaceScene(game);
}

void Pause::mainMenu(engine::Ref*) {
    click();
    Title::mainMenu();
}

void Pause::togglePause(bool paused) {
    isPaused = paused;
    pauseActions(paused);
    if (pauseMenu) pauseMenu->setVisible(paused);
    // The game layer takes no touches during a pause; it may be absent, and then the rest still
    // switches.
    if (ZarketaAssault* game = Util::gameLayer()) game->setTouchEnabled(!paused);
    if (pauseButton) pauseButton->setVisible(!paused);
}

void Pause::pauseActions(bool paused) {
    ZarketaAssault* game = Util::gameLayer();
    auto* audio = engine::AudioEngine::getInstance();
    if (game) paused ? game->pause() : game->resume();
    paused ? audio->pauseBackgroundMusic() : audio->resumeBackgroundMusic();
    if (!game) return;
    // Pausing the game layer does not reach its children, so they are handled one by one; the loop
    // goes one level down and no further.
    for (engine::Node* child : game->getChildren()) paused ? child->pause() : child->resume();
}

void Pause::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (!screen_navigation::isBack(key)) return;
    // Once the game is over, Back belongs to the game-over layer.
    auto* over = Util::gameOverLayer();
    // Without a game-over layer, or with one not yet shown, Back still works the pause menu.
    if (over && over->isShown()) return;
    if (!isPaused) {
        togglePause(true);
    } else {
        mainMenu(this);
    }
}
