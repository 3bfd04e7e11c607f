/*
 * Builds the rank screen as stacked sprites, panels, menus and labels, then fills it from Missions
 * and RankTable. init creates the labels and an empty icon sprite before calling loadData, which
 * writes into them, and then schedules the updates that drive tick. A label or icon box that
 * cannot be created leaves its member null, so later code tests these pointers before using them.
 * The player leaves through GoBack, which pops the scene, or GoToPlay, which replaces it.
 */
#include "Classes/Rank.h"

#include "Classes/Intermediate.h"
#include "Classes/Missions.h"
#include "Classes/RankTable.h"
#include "Classes/ScreenItems.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Util.h"

#include "engine/app/Director.h"
#include "engine/app/TransitionScene.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

using screen_items::PressedLook;

namespace {

constexpr const char* kFont = "Vanilla";
constexpr float kFontSize = 40;
constexpr engine::Color4B kCountColour{235, 245, 73, 255};
constexpr engine::Color3B kCountStroke{163, 98, 10};

// Scales the font size with the art, so text keeps its proportion to the sprites. Callers handle a
// null result.
engine::Label* textLabel(const std::string& text) {
    char file[64];
    std::snprintf(file, sizeof file, "%s.ttf", kFont);
    return engine::Label::createWithTTF(text, file, kFontSize * Util::getArtScaleFactor(), engine::Size::ZERO,
                                        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
}

// "TOTAL:" and the count: yellow with a brown stroke, left-anchored in the panel.
engine::Label* countPanelLabel(const std::string& text) {
    engine::Label* label = textLabel(text);
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    label->setTextColor(kCountColour);
    label->enableStroke(kCountStroke, 4);
    return label;
}

}  // namespace

// If the layer cannot be created, the caller still gets a scene, only an empty one.
engine::Scene* Rank::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    if (Rank* layer = Rank::create()) scene->addChild(layer);
    return scene;
}

bool Rank::init() {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);

    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height;

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(0.5f * w, 0.5f * h);
        addChild(background, -2);
    }
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        shade->setPosition(0.5f * w, 0.5f * h);
        addChild(shade, 1);
    }
    if (engine::ui::Button* panel = screen_items::ninePatchPanel("transparentbg.png", engine::Size(715, 912))) {
        panel->setPosition(engine::Vec2(0.5f * w, 0.5f * h));
        addChild(panel, 1);
    }
    if (engine::ui::Button* panel = screen_items::ninePatchPanel("transparentbg.png", engine::Size(574, 924))) {
        panel->setPosition(engine::Vec2(0.5f * w, 0.5f * h));
        panel->setAnchorPoint(engine::Vec2(0.5f, 0));
        panel->setScale(1, 0.4f);
        addChild(panel, 1);
    }
    // Kept in a variable because the two count labels become its children further down and are
    // placed in its coordinates.
    engine::Sprite* countPanel = engine::Sprite::createWithSpriteFrameName("innertransparentbg2.png");
    if (countPanel) {
        countPanel->setPosition(0.5f * w, 0.4f * h);
        addChild(countPanel, 1);
    }
    if (engine::Sprite* heading = engine::Sprite::createWithSpriteFrameName("rankformissions.png")) {
        heading->setPosition(0.5f * w, 0.95f * h);
        addChild(heading, 2);
    }

    // The right edge of this item sits at 0.35 of the width and the left edge of the play item at
    // 0.65, so both grow outwards from a fixed middle gap: 300 points on a screen 1000 wide. With
    // a missing frame the item is null, menuWith passes the null on and addIfPresent skips it.
    engine::MenuItemSprite* back =
        screen_items::frameItem("backbtn.png", PressedLook::Tinted, [this](engine::Ref* s) { GoBack(s); });
    if (back) {
        back->setAnchorPoint(engine::Vec2(1, 0));
        back->setScale(1.3f);
    }
    screen_items::addIfPresent(this, screen_items::menuWith(back, engine::Vec2(0.35f * w, 0.1f * h)), 2);
    engine::MenuItemSprite* play =
        screen_items::frameItem("playbtn.png", PressedLook::Tinted, [this](engine::Ref* s) { GoToPlay(s); });
    if (play) play->setAnchorPoint(engine::Vec2(0, 0));
    screen_items::addIfPresent(this, screen_items::menuWith(play, engine::Vec2(0.65f * w, 0.1f * h)), 2);

    _rankTitle = textLabel("");
    if (_rankTitle) {
        _rankTitle->setPosition(0.5f * w, 0.8f * h);
        _rankTitle->enableStroke(engine::Color3B(45, 199, 15), 6);
        addChild(_rankTitle, 2);
    }

    // Stays 0 when the box art is missing, which puts the icon's centre at mid-height.
    float iconBoxHeight = 0;
    if (engine::Sprite* iconBox = engine::Sprite::createWithSpriteFrameName("missionsiconbox.png")) {
        iconBox->setPosition(0.5f * w, 0.5f * h);
        iconBox->setAnchorPoint(engine::Vec2(0.5f, 0));
        addChild(iconBox, 2);
        iconBoxHeight = iconBox->getContentSize().height;
        _iconBox = iconBox;
    }
    // Starts without an image; loadData gives it a frame or a texture once the rank is known. The
    // box stands on the middle line, so half its height centres the icon in it: with h = 1000 and
    // a box 200 high, the icon is at 600.
    _rankIcon = engine::Sprite::create();
    _rankIcon->setPosition(0.5f * w, 0.5f * h + 0.5f * iconBoxHeight);
    _rankIcon->setScale(1.2f);
    addChild(_rankIcon, 2);

    if (countPanel) {
        const engine::Size panelSize = countPanel->getContentSize();
        _totalLabel = countPanelLabel("TOTAL:");
        if (_totalLabel) {
            _totalLabel->setPosition(0.07f * panelSize.width, 0.5f * panelSize.height);
            countPanel->addChild(_totalLabel, 1);
        }
        _countLabel = countPanelLabel("0");
        if (_countLabel) {
            // The count starts after the measured width of "TOTAL:", so the two cannot overlap. In
            // a panel 400 wide with a 100 wide "TOTAL:", that label spans 28 to 128 and the count
            // begins at 140.
            const float totalWidth = _totalLabel ? _totalLabel->getContentSize().width : 0;
            _countLabel->setPosition(0.1f * panelSize.width + totalWidth, 0.5f * panelSize.height);
            countPanel->addChild(_countLabel, 3);
        }
    }

    // This text is a placeholder that also supplies the height used for positioning; loadData
    // replaces it when the rank is found.
    _nextMission = textLabel("Next Mission");
    if (_nextMission) {
        _nextMission->setScale(Util::getScale());
        _nextMission->enableStroke(engine::Color3B(0, 0, 255), 4);
        _nextMission->setPosition(0.5f * w, 0.6f * _nextMission->getContentSize().height);
        addChild(_nextMission, 3);
    }

    loadData();
    scheduleUpdate();
    return true;
}

// The count is written before the rank lookup, so it shows even for a rank outside the table. In
// that case the title stays empty and the placeholder line keeps scrolling.
void Rank::loadData() {
    Missions* missions = Missions::getInstance();
    const int rank = missions->getRank();
    const int count = missions->getAllGamesKill();

    if (_countLabel) _countLabel->setString(std::to_string(count));

    const RankInfo* info = RankTable::find(rank);
    if (!info) {
        engine::log("it should never get to this point");
        return;
    }

    std::string line = kTopRankLine;
    // The top rank has no next threshold and an empty format, so it keeps the fixed line. For rank
    // 10, whose next rank starts at 150,000, a count of 149,000 gives 1,000 kills needed.
    if (rank < RankTable::kHighestRank) {
        // Wide arithmetic: a stored count far below zero must not overflow.
        const long long needed = static_cast<long long>(info->nextThreshold) - count;
        char text[160];
        // The table's line is the format string, so each one used here must take exactly one int.
        // The difference is capped at the largest int before the cast, and text beyond 159
        // characters is cut off.
        std::snprintf(text, sizeof text, info->nextMissionLine,
                      static_cast<int>(std::min<long long>(needed, std::numeric_limits<int>::max())));
        line = text;
    }
    if (_nextMission) _nextMission->setString(line);
    if (_rankTitle) _rankTitle->setString(info->title);

    // Rank 0 has no icon: the sprite stays empty, and its frame is not drawn.
    if (_iconBox) _iconBox->setVisible(info->iconSource != RankIconSource::None);
    // Starts true so that a rank without an icon is not logged as a failed load.
    bool shown = true;
    if (info->iconSource == RankIconSource::SpriteFrame)
        shown = _rankIcon->setSpriteFrame(std::string(info->icon));
    else if (info->iconSource == RankIconSource::ImageFile)
        shown = _rankIcon->setTexture(std::string(info->icon));
    if (!shown) engine::log("Rank: the icon \"%s\" of rank %d cannot be shown", info->icon, rank);
}

void Rank::tick(float) {
    if (!_nextMission) return;
    const float w = Util::screenSize().width;
    _nextMission->setPositionX(_nextMission->getPositionX() - 1);
    // Wraps only once the line is well past the left edge. With w = 1000, a position below -400
    // jumps to 1399.
    if (_nextMission->getPositionX() < -0.4f * w) _nextMission->setPositionX(1.4f * w - 1);
}

void Rank::GoBack(engine::Ref*) { screen_navigation::clickThenPop(); }

// Replacing rather than pushing means a later pop from the loadout does not return here. If the
// loadout cannot be created, this screen stays after the click.
void Rank::GoToPlay(engine::Ref*) {
    screen_navigation::click();
    if (engine::Scene* loadout = Intermediate::createScene())
        engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(1.0f, loadout));
}

void Rank::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (screen_navigation::isBack(key)) GoBack(this);
}
