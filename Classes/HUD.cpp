/*
 * Keeps the books of one game and shows them: score, coins, lives, shield hits and three
 * power-ups. init reads the inventory balances into globals, lays out the widgets and ties each
 * power-up button to a row of kPowerups, which usePowerup works through. During play didScore and
 * scoreHighlight handle a hit, while missedTerrorist takes a shield charge or a life. When no life
 * is left, endGame stores the best score, settles coins and hearts with the inventory and hands
 * over to the game-over layer. Widgets can be null when a font or image is missing, so they are
 * checked before use while the counts run on.
 */
#include "Classes/HUD.h"

#include "Classes/Battlefield.h"
#include "Classes/GameOver.h"
#include "Classes/Missions.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/RememberedCast.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "services/inventory/InventoryService.h"

#include <cstdlib>
#include <string>

// init overwrites these globals from the inventory, so what an earlier game left in them does not
// carry over. The rows of kPowerups point at the three power-up counts.
int number_of_lives = 0;
int number_of_shield = 0;
int number_of_bomb = 0;
int number_of_shakabula = 0;
int coinNumm = 0;
int coinRange = 10;

namespace {

constexpr const char* kVanilla = "Vanilla";
constexpr const char* kToonish = "TOONISH";
const engine::Color3B kYellow{255, 255, 0};
const engine::Color3B kPaleGreen{128, 255, 128};
const engine::Color3B kGrey{128, 128, 128};

std::string fontFile(const char* name) { return std::string(name) + ".ttf"; }

// A TrueType label of the HUD: no fixed dimensions, centred lines.
engine::Label* textLabel(const std::string& text, const char* font, float size) {
    // The two HUD fonts' file names are made once: a label is made every kill.
    static const std::string vanillaFile = fontFile(kVanilla);
    static const std::string toonishFile = fontFile(kToonish);
    std::string other;
    // The comparison is of pointers, not of text. A font name passed through another pointer still
    // gets the right file, just with its name built anew for that call.
    if (font != kVanilla && font != kToonish) other = fontFile(font);
    const std::string& file = font == kVanilla ? vanillaFile : font == kToonish ? toonishFile : other;
    engine::Label* label = engine::Label::createWithTTF(text, file, size, engine::Size::ZERO,
                                                        engine::TextHAlignment::CENTER);
    if (!label) engine::log("HUD: the font \"%s\" is missing", file.c_str());
    return label;
}

// Accepts a null label, so a missing font does not stop the counting.
void setNumber(engine::Label* label, int value) {
    if (label) label->setString(std::to_string(value));
}

int balanceOf(const char* item, services::InventoryError* error) {
    return services::InventoryService::getInstance()->getItemBalance(item, error);
}

// The game layer of the running game scene, seen as the battlefield the
// HUD arms and stops; null outside the game scene.
Battlefield* battlefield() {
    // Battlefield does not derive from Layer; the game layer joins the two. Getting from one to
    // the other therefore needs a run-time cast rather than a static one.
    static engine::RememberedCast<Battlefield, engine::Layer> cast;
    return cast.of(Util::layerWithTag(Util::kGameLayerTag));
}

// A text that fades out where it stands: "GET READY", "... ACTIVATED".
engine::Label* fadingText(engine::Node* parent, const std::string& text, float size, float seconds) {
    engine::Label* label = textLabel(text, kVanilla, size);
    if (!label) return nullptr;
    const engine::Size screen = Util::screenSize();
    label->setScale(Util::getScale());
    label->setVisible(true);
    label->setPosition(screen.width / 2, screen.height / 2);
    parent->addChild(label, 3);
    // FadeTo runs to opacity 0, so the text is invisible after the given seconds.
    label->runAction(engine::FadeTo::create(seconds, 0));
    return label;
}

}  // namespace

// One power-up as data. The members are reached through pointers to members, so a single constant
// table serves whichever HUD is running, and a new power-up needs a row and a fire method rather
// than another copy of usePowerup.
struct HUD::Powerup {
    const char* box;     // the coloured box, a sprite frame
    const char* button;  // the button over it, a sprite frame
    int* count;          // how many are left this game
    const char* item;    // the item whose balance it uses
    engine::Label* HUD::*countLabel;
    engine::MenuItemImage* HUD::*menuItem;
    const char* activated;  // the text shown when it fires
    bool pulses;            // its button pulses when it fires
    void (HUD::*fire)();    // what it does: charge the shield, arm the battlefield
};

// The rows must stand in the order of the slot constants: onShield, onBomb and onShakabula pick
// their row by them, and init uses the row index for boxX and buttonScale too.
const HUD::Powerup HUD::kPowerups[kPowerupSlots] = {
    {"redbox_powerup.png", "bazooka_powerup.png", &number_of_shakabula, "shakabula", &HUD::shakabulaCountLabel,
     &HUD::shakabulaButton, "SHAKABULA ACTIVATED", true, &HUD::armShakabula},
    {"purplebox_powerup.png", "shield_powerup.png", &number_of_shield, "shield", &HUD::shieldCountLabel,
     &HUD::shieldButton, "SHIELD ACTIVATED", false, &HUD::chargeShield},
    {"greenbox_powerup.png", "bomb_powerup.png", &number_of_bomb, "bomb", &HUD::bombCountLabel, &HUD::bombButton,
     "BOMB ACTIVATED", true, &HUD::armBomb},
};

bool HUD::init() {
    if (!initWithScreenName("HUD")) return false;
    score = 0;
    shieldHits = 0;

    const engine::Size screen = Util::screenSize();
    const float W = screen.width, H = screen.height;
    const float a = Util::getArtScaleFactor();
    const float s = Util::getScale();

    // Balances, read once. Only the "coins" read is checked for an error.
    services::InventoryError error;
    number_of_bomb = balanceOf("bomb", &error);
    error.clear();
    number_of_shakabula = balanceOf("shakabula", &error);
    error.clear();
    number_of_shield = balanceOf("shield", &error);
    error.clear();
    number_of_lives = balanceOf("heart", &error);
    error.clear();
    // The error is cleared before this read, so a failure found below belongs to the coins.
    // coinNumm is the balance plus this game's coins, for display; coinsEarned starts at 0 and is
    // what endGame pays in.
    coinNumm = balanceOf("coins", &error);
    coinsEarned = 0;
    if (error) {
        services::InventoryService::getInstance()->logException("StoreAScene::getItemBalance", error);
        engine::log("Print out sumtin :%s and coinNum: %d", error.getMessage().c_str(), coinsEarned);
    }

    fadingText(this, "GET READY", 80 * a, 1.5f);

    // The power-up row along the top-left edge: a box, its count, its button.
    engine::Sprite* sizer = engine::Sprite::createWithSpriteFrameName("redbox_powerup.png");
    // The sizer is never added to the scene; it just lends its width to the row. Without the frame
    // the width is 0.
    const float w = sizer ? sizer->getContentSize().width : 0;
    const int iw = static_cast<int>(w);
    const float rowY = (H - 10) - w / 2;
    // Centres of the three boxes, with the middle and right one computed in whole numbers. With w
    // = 101 they are 212, 303 + 10 + 50 = 363 and 505 + 10 = 515.
    const float boxX[kPowerupSlots] = {2 * w + 10, static_cast<float>(3 * iw + 10 + iw / 2),
                                       static_cast<float>(5 * iw + 10)};
    const float buttonScale[kPowerupSlots] = {1.0f, 0.8f, s};
    engine::Menu* powerups = engine::Menu::create();
    powerups->setPosition(0, 0);
    for (int slot = 0; slot < kPowerupSlots; ++slot) {
        const Powerup& powerup = kPowerups[slot];
        engine::Label*& label = this->*powerup.countLabel;
        engine::MenuItemImage*& item = this->*powerup.menuItem;
        engine::Sprite* box = engine::Sprite::createWithSpriteFrameName(powerup.box);
        if (box) {
            box->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
            box->setScale(s);
            box->setPosition(boxX[slot], rowY);
            addChild(box, 1);
            // The "%d" is a placeholder that setNumber replaces at once.
            if ((label = textLabel("%d", kToonish, 40 * a))) {
                setNumber(label, *powerup.count);
                label->setScale(s);
                label->setTextColor(engine::Color4B(kYellow, 255));
                label->setPosition(0, 0);
                box->addChild(label, 1);
            }
        }
        // Capturing the row by reference is sound because kPowerups is static and outlives the
        // button.
        item = engine::MenuItemImage::createWithSpriteFrameNames(
            powerup.button, "", [this, &powerup](engine::Ref*) { usePowerup(powerup); });
        if (item) {
            item->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
            item->setScale(buttonScale[slot]);
            item->setPosition(boxX[slot], rowY);
            // Greying tints the item and, through it, its image.
            item->setCascadeColorEnabled(true);
            powerups->addChild(item);
        }
    }
    addChild(powerups, 2);
    if ((shieldEffect = engine::ParticleSystem::create("bombsparkles3.plist"))) {
        // No sparkles until chargeShield starts them; they sit on the shield's box.
        shieldEffect->stopSystem();
        shieldEffect->setVisible(true);
        shieldEffect->setPosition(boxX[kShieldSlot], rowY);
        addChild(shieldEffect, 3);
    }

    // The score board in the top-right corner.
    if (engine::Sprite* board = engine::Sprite::create("board.png")) {
        board->setAnchorPoint(engine::Vec2(1, 1));
        board->setScale(s);
        board->setPosition(W, H);
        addChild(board, 1);
    }

    // One heart per life, running leftwards from a quarter in from the right.
    if (number_of_lives > kMaxExtraLives) number_of_lives = kMaxExtraLives;
    lives = number_of_lives + kBaseLives;
    for (int i = 0; i < lives; ++i) {
        engine::Sprite* heart = engine::Sprite::createWithSpriteFrameName("life_gamepage.png");
        // A missing image ends the row of hearts but leaves lives as it is, which is why
        // missedTerrorist checks for an empty list.
        if (!heart) break;
        heart->setAnchorPoint(engine::Vec2(1, 1));
        heart->setScale(s);
        // The anchor is the top-right corner. At W = 1920 the first heart's right edge is at 1920
        // - 480 - 10 = 1430, and each further one lies one scaled heart width to the left.
        heart->setPosition(W - W / 4 - 10 - static_cast<float>(i) * (heart->getContentSize().width * heart->getScaleX()),
                           H - 10);
        hearts.pushBack(heart);
        addChild(heart, 1);
    }

    // The score column under the board.
    float y = H - 10;
    // Takes y by reference, so each call uses the height reached so far. With H = 1080 and a = 1
    // the four lines hang from 1070, 1020, 980 and 930.
    auto column = [&](const std::string& text, float size, const engine::Color3B& colour) {
        engine::Label* label = textLabel(text, kToonish, size);
        if (label) {
            label->setAnchorPoint(engine::Vec2(1, 1));
            label->setScale(s);
            label->setTextColor(engine::Color4B(colour, 255));
            label->setPosition(W - 10, y);
            addChild(label, 2);
        }
        return label;
    };
    column("HIGHSCORE", 50 * a, kPaleGreen);
    y -= 50 * a;
    column(std::to_string(engine::UserDefault::getInstance()->getIntegerForKey(kHighscoreKey, 0)), 40 * a, kPaleGreen);
    y -= 40 * a;
    column("SCORE", 50 * a, kYellow);
    y -= 50 * a;
    scoreLabel = column("0", 40 * a, kYellow);

    if ((flashImage = engine::Sprite::create("redbg.png"))) {
        flashImage->setPosition(W / 2, H / 2);
        flashImage->setVisible(false);
        addChild(flashImage, 1);
    }

    // The coin counter in the bottom-left corner, the target of flying coins.
    if (engine::Sprite* coin = engine::Sprite::createWithSpriteFrameName("coin.png")) {
        const engine::Size c = coin->getContentSize();
        coin->setPosition(c.width / 2 + 10, c.height / 2 + 10);
        addChild(coin, 1);
        // Kept as whole numbers for the coin label and as the end point of flying coins. A coin 64
        // wide spans x = 10 to 74 with its centre at 42, and the label then starts at 84.
        coinIconPosition[0] = static_cast<int>(c.width / 2 + 10);
        coinIconPosition[1] = static_cast<int>(c.height / 2 + 10);
    }
    if ((coinLabel = textLabel("%d", kToonish, 50 * a))) {
        setNumber(coinLabel, coinNumm);
        coinLabel->setTextColor(engine::Color4B(kYellow, 255));
        coinLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        coinLabel->setPosition(static_cast<float>(2 * coinIconPosition[0]), static_cast<float>(coinIconPosition[1]));
        addChild(coinLabel, 2);
    }

    // The range is fixed here for the game: scoreHighlight reads coinRange and does not ask for
    // the rank again.
    coinRange = getCoinRange();
    // Has to follow the button loop, as it greys the buttons whose count is already 0.
    updatePowerups();
    return true;
}

void HUD::didScore() {
    // One point per call, so the score compared with the best in endGame is a plain count of hits.
    score += 1;
    engine::log("score : %d", score);
    setNumber(scoreLabel, score);
    Missions::getInstance()->checkAllGamesKill(1);
}

void HUD::scoreHighlight(const engine::Vec2& point) {
    // Drawn before the range is looked at, so each call uses up exactly one number of the coin
    // sequence whether or not a coin falls.
    const long r = engine::randomSource().coins().next();
    // One remainder out of coinRange wins: with 10, a draw of 12 gives a coin and 13 does not. The
    // first test keeps a range of 0 from dividing by zero. A range of 1 or 2 could never give
    // remainder 2; getCoinRange returns 5 to 10.
    if (coinRange > 0 && r % coinRange == 2) {
        if (engine::Sprite* coin = engine::Sprite::createWithSpriteFrameName("coin.png")) {
            coin->setPosition(point);
            addChild(coin, 3);
            engine::BezierConfig flight{engine::Vec2(800, 800), engine::Vec2(1150, 800), getCoinIconPosition()};
            // Once faded out it goes: a node per kill kept for the whole game
            // would grow the scene (and the work of every frame) without end.
            coin->runAction(engine::Sequence::create(
                engine::Spawn::create(engine::FadeTo::create(5.0f, 0), engine::BezierTo::create(0.9f, flight)),
                engine::RemoveSelf::create()));
        }
        engine::AudioEngine::getInstance()->playEffect("coin.aac");
        coinsEarned += kCoinValue;
        coinNumm += kCoinValue;
        engine::log("coin : %d", coinNumm);
        setNumber(coinLabel, coinNumm);
    }
    if (engine::Label* argh = cryLabel()) {
        argh->setScale(Util::getScale());
        argh->setVisible(true);
        argh->setPosition(point);
        addChild(argh, 3);
        argh->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::JumpBy::create(1.0f, engine::Vec2(70, 100), 90, 1),
                                  engine::FadeTo::create(1.0f, 0)),
            engine::RemoveSelf::create()));
    }
}

// Hands out an "ARGH!" label, reusing one whose animation is over where possible. The caller sets
// scale, visibility and position itself; opacity is restored here; everything else is compared
// with a new label's state, and a label that differs is dropped instead of repaired.
engine::Label* HUD::cryLabel() {
    static const std::string cry = "ARGH!";
    static const std::string font = fontFile(kToonish);
    const float size = 50 * Util::getArtScaleFactor();
    // What a kill does not set again must be as a new label has it.
    auto asMade = [&](const engine::Label* label) {
        const engine::TTFConfig& config = label->getTTFConfig();
        return label->getString() == cry && config.fontSize == size && config.fontFilePath == font &&
               label->getOutlineSize() == 0 && label->getTextColor() == engine::Color4B(255, 255, 255, 255) &&
               label->getDimensions() == engine::Size::ZERO && label->getMaxLineWidth() == 0 &&
               label->getHorizontalAlignment() == engine::TextHAlignment::CENTER &&
               label->getVerticalAlignment() == engine::TextVAlignment::TOP &&
               label->getColor() == engine::Color3B::WHITE && label->getRotation() == 0 &&
               label->getAnchorPoint() == engine::Vec2::ANCHOR_MIDDLE && !label->isIgnoreAnchorPointForPosition() &&
               !label->isCascadeOpacityEnabled() && !label->isCascadeColorEnabled() &&
               label->getTag() == engine::Node::INVALID_TAG && label->getName().empty() &&
               label->getGlobalZOrder() == 0 && !label->getUserData() && !label->getUserObject() &&
               label->getChildrenCount() == 0;
    };
    // New search paths may find another font file: labels made before go.
    const std::uint64_t searchPaths = engine::FileUtils::searchPathsVersion();
    if (searchPaths != criesSearchPaths) {
        cries.clear();
        criesSearchPaths = searchPaths;
    }
    for (std::size_t i = 0; i < cries.size(); ++i) {
        engine::Label* label = cries.at(i);
        // Held by this list alone: out of the tree, its actions gone.
        if (label->getReferenceCount() != 1 || label->getParent()) continue;
        if (!asMade(label)) {
            // Erasing moves the next label into this place, so the index steps back to visit it.
            // At i = 0 the unsigned index wraps round and the loop's ++i brings it back to 0.
            cries.erase(i--);
            continue;
        }
        // The last fade left the label at opacity 0; without this the reused cry would be
        // invisible.
        label->setOpacity(255);
        return label;
    }
    engine::Label* label = textLabel(cry, kToonish, size);
    // Beyond kKeptCries a label is still returned but not kept, so it goes once its animation
    // removes it from the scene. This bounds the list when many cries overlap.
    if (label && cries.size() < kKeptCries) cries.pushBack(label);
    return label;
}

void HUD::missedTerrorist() {
    // A shot that lands after the game has been closed books nothing more.
    if (gameOver) return;
    auto* audio = engine::AudioEngine::getInstance();
    if (shieldHits > 0) {
        audio->playEffect("shield.aac");
        // A shielded miss costs a charge and no life. The sparkles stop with the last one, when
        // the count goes from 1 to 0.
        shieldHits -= 1;
        if (shieldHits == 0 && shieldEffect) shieldEffect->stopSystem();
    } else {
        if (flashImage) {
            flashImage->setVisible(true);
            flashImage->runAction(engine::Sequence::create(engine::FadeTo::create(0.25f, 0),
                                                           engine::CallFunc::create([this] { resetFlashImage(); })));
        }
        audio->playEffect("shield_ricohet2.aac");
        lives -= 1;
        if (!hearts.empty()) {
            // The last heart added is the leftmost, so the row shrinks towards the right. The list
            // still holds a reference while removeChild runs, hence popBack comes second.
            engine::Sprite* last = hearts.back();
            removeChild(last, true);
            hearts.popBack();
        }
    }
    if (lives > 0) return;
    endGame();
}

void HUD::endGame() {
    // Set before anything else, so that a miss reported from now on returns at the top of
    // missedTerrorist and the game is not booked twice.
    gameOver = true;
    bool newBest = false;
    {
        // The career count and the best score are booked together.
        engine::UserDefault::Batch booking;
        Missions::getInstance()->setAllGamesKill(0);
        if (Battlefield* field = battlefield())
            for (Terrorist* t : field->getTerrorists(true)) t->stopEarly();

        engine::UserDefault* settings = engine::UserDefault::getInstance();
        // Equalling the best is not a new best. With nothing stored the best counts as 0, so a
        // first game needs at least one point.
        if (score > settings->getIntegerForKey(kHighscoreKey, 0)) {
            settings->setIntegerForKey(kHighscoreKey, score);
            newBest = true;
        }
    }
    // Errors of the give and the take are not looked at.
    services::InventoryService* inventory = services::InventoryService::getInstance();
    services::InventoryError ignored;
    // Pays in this game's coins alone. With a balance of 200, coinNumm already includes those 200,
    // and giving it would count them twice.
    inventory->giveItem("coins", coinsEarned, &ignored);
    ignored.clear();
    // Extra lives are charged here in one go, unlike power-ups, which usePowerup takes one by one.
    // The game ends when all lives are gone, so the extra ones have been used up.
    inventory->takeItem("heart", number_of_lives, &ignored);

    if (auto* over = Util::gameOverLayer())
        over->gameover(score, newBest);
}

// Goes through the same steps as a press on the button, including the check that one is left.
void HUD::onShield() { usePowerup(kPowerups[kShieldSlot]); }

void HUD::onBomb() { usePowerup(kPowerups[kBombSlot]); }

void HUD::onShakabula() { usePowerup(kPowerups[kShakabulaSlot]); }

// Spends one and fires it. With a count of 1 the label drops to 0 and the button turns grey; the
// next press returns at the first test, without a sound. The count is a reference to the global,
// so the label shows the lowered value.
void HUD::usePowerup(const Powerup& powerup) {
    int& count = *powerup.count;
    if (count < 1) return;
    engine::AudioEngine::getInstance()->playEffect("powerupactive.aac");
    count -= 1;
    services::InventoryError ignored;
    services::InventoryService::getInstance()->takeItem(powerup.item, 1, &ignored);
    if (powerup.pulses) pulse(this->*powerup.menuItem);
    showActivation(powerup.activated);
    (this->*powerup.fire)();
    setNumber(this->*powerup.countLabel, count);
    updatePowerups();
}

void HUD::chargeShield() {
    shieldHits = kShieldCharges;  // set, not added to what is left
    // Starts the sparkles that missedTerrorist stops when the last charge is gone.
    if (shieldEffect) shieldEffect->resetSystem();
}

void HUD::armBomb() {
    // Sets a flag and nothing more: the effect comes with the next touch on the battlefield.
    // Outside the game scene there is no field to arm.
    if (Battlefield* field = battlefield()) field->setBomb(true);
}

void HUD::armShakabula() {
    if (Battlefield* field = battlefield()) field->setShakabula(true);
}

void HUD::showActivation(const char* text) { fadingText(this, text, 100 * Util::getArtScaleFactor(), 1.0f); }

void HUD::pulse(engine::Node* button) {
    if (!button) return;
    // A relative scale, so it suits buttons of different sizes: one at 1.0 goes to 0.75 and back.
    // Each round takes a second, three seconds in all.
    engine::ScaleBy* down = engine::ScaleBy::create(0.5f, 0.75f);
    button->runAction(engine::Repeat::create(engine::Sequence::create(down, down->reverse()), 3));
}

void HUD::updatePowerups() {
    // Tints but never restores the colour, which is enough because the HUD only lowers the counts
    // after init.
    for (const Powerup& powerup : kPowerups)
        if (engine::MenuItemImage* button = this->*powerup.menuItem; button && *powerup.count < 1)
            button->setColor(kGrey);
}

// A smaller range means more coins, as scoreHighlight wins on one remainder in that many: one in
// 10 at rank 1, one in 5 at rank 10. Ranks not listed get 10.
int HUD::getCoinRange() const {
    switch (Missions::getInstance()->getRank()) {
        case 2:
        case 3: return 9;
        case 4:
        case 5: return 8;
        case 6:
        case 7: return 7;
        case 8:
        case 9: return 6;
        case 10:
        case 11: return 5;
        default: return 10;
    }
}

void HUD::resetFlashImage() {
    if (!flashImage) return;
    // The flash faded to 0, so the opacity must be restored or the next flash would start out
    // invisible.
    flashImage->setOpacity(255);
    flashImage->setVisible(false);
}
