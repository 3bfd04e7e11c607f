/*
 * Builds the game scene from its layers and runs the fighters' battle on one of them. The board is
 * laid out when the entering transition ends, and from then on tick raises fighters and hardens
 * the pace through shared timers and limits. A touch kills at most one fighter directly, then sets
 * off whatever power-up is armed. Points and hits go to the HUD, looked up by tag at each use, so
 * they are dropped when no HUD is found.
 */
#include "Classes/ZarketaAssault.h"

#include "Classes/Alert.h"
#include "Classes/GameOver.h"
#include "Classes/HUD.h"
#include "Classes/Pause.h"
#include "Classes/Terrorist.h"
#include "Classes/Util.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/events/Touch.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "services/bridge/NativeBridge.h"

#include <string>

engine::Scene* ZarketaAssault::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    // Util finds the layers only while the running scene carries this tag; without it each lookup,
    // such as the one for the HUD, would give null.
    scene->setTag(Util::kGameSceneTag);
    if (ZarketaAssault* layer = ZarketaAssault::create())
        scene->addChild(layer, 0, Util::kGameLayerTag);
    if (HUD* hud = HUD::create()) scene->addChild(hud, 1, Util::kHudLayerTag);
    if (Pause* pause = Pause::create()) scene->addChild(pause, 1, Util::kPauseLayerTag);
    if (GameOver* over = GameOver::create()) scene->addChild(over, 1, Util::kGameOverLayerTag);
    // The rank-up alert comes last, above them all.
    if (Alert* alert = Alert::create()) scene->addChild(alert, 1, Util::kAlertLayerTag);
    services::NativeBridge::getInstance()->send("cacheInterstitial");
    return scene;
}

ZarketaAssault::~ZarketaAssault() = default;

bool ZarketaAssault::init() {
    if (!Layer::init()) return false;
    // Touches are claimed and swallowed; the listener is switched on once
    // the scene's entering transition has finished.
    setSwallowsTouches(true);
    terroristCap = 15;
    terroristsAtOnce = 3;
    spawnInterval = 0.5f;
    spawnTimer = 0;
    levelUpTime = 10.0f;
    levelUpTimer = 0;
    bombArmed = false;
    shakabulaArmed = false;
    return true;
}

void ZarketaAssault::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    setTouchEnabled(true);
    initializeGame();
}

namespace {

// A fighter's shot that counts costs the player a shield charge or a life.
void shotLanded() {
    if (HUD* hud = Util::hud()) hud->missedTerrorist();
}

}  // namespace

void ZarketaAssault::initializeGame() {
    // A scene entered again (uncovered) keeps its battlefield.
    if (battlefieldBuilt) return;
    battlefieldBuilt = true;

    const engine::Size size = Util::screenSize();
    const float W = size.width, H = size.height;
    const float s = Util::getScale();

    terrorists.clear();

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(W / 2, H / 2);
        Util::scaleSprite(background);
        addChild(background, 0);
    } else {
        engine::log("ZarketaAssault: background \"BG.jpg\" is missing");
    }

    auto* audio = engine::AudioEngine::getInstance();
    audio->stopBackgroundMusic();
    audio->playBackgroundMusic("TitleScene.aac", true);

    // Serves only to measure a fighter; it joins neither the list nor the layer, so it is not one
    // of the eighteen.
    Terrorist* sample = Terrorist::create();
    if (!sample) {
        engine::log("ZarketaAssault: no fighter could be built (is \"sprite2.plist\" loaded?)");
        return;
    }
    const float w = sample->getContentSize().width;
    const float h = sample->getContentSize().height;

    // Columns count from 1, so with s = 1 their x runs from W/2 - 2.5w to W/2 + 2.5w, even about
    // the middle. Likewise y0 lies two heights below the middle, which puts rows 1 to 3 at H/2 -
    // h, H/2 and H/2 + h.
    const float x0 = W / 2 - 3.5f * w * s;
    const float y0 = static_cast<float>(static_cast<double>(H) / 2 -
                                        (static_cast<double>(h) * s + static_cast<double>(h) * s));
    int placed = 0;
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            Terrorist* t = Terrorist::create();
            if (!t) continue;
            t->setScale(s);
            t->setOnShot(shotLanded);
            t->setPosition(x0 + static_cast<float>(c) * w * s, y0 + static_cast<float>(r) * h * s);
            terrorists.pushBack(t);
            addChild(t, 1);
            ++placed;
        }
    }
    // A full board gives 18 - 3 = 15, so some fighters stay down even at the hardest; each one
    // that could not be built lowers the limit too.
    terroristCap = placed - kRows;
    scheduleUpdate();
}

void ZarketaAssault::showTerrorist() {
    // The n-th fighter that is down, counted in place rather than copied out.
    int down = 0;
    for (Terrorist* t : terrorists) down += t->getIsUp() ? 0 : 1;
    if (down == 0) return;
    // Counts down over the fighters that are down: with 5 down and a pick of 2, two are passed
    // over and the third starts.
    int pick = engine::random(0, down - 1);
    for (Terrorist* t : terrorists) {
        if (t->getIsUp()) continue;
        if (pick-- == 0) {
            t->start();
            return;
        }
    }
}

void ZarketaAssault::tick(float dt) {
    spawnTimer += dt;
    levelUpTimer += dt;

    // The timer is cleared only when there is room for another fighter. With the field full it
    // stays past the interval, so the first tick that finds room raises the next one without a
    // fresh wait.
    if (spawnTimer >= spawnInterval) {
        int up = 0;  // counted without building a list on every frame
        for (Terrorist* t : terrorists) up += t->getIsUp() ? 1 : 0;
        if (up < terroristsAtOnce) {
            showTerrorist();
            spawnTimer = 0;
        }
    }

    // Each step makes the next one take longer: after 10 s four may be up and the interval is 0.45
    // s, then the next step needs 20 s more. The interval stops shrinking near 0.1 s, and at the
    // cap only the timer restarts.
    if (levelUpTimer >= levelUpTime) {
        if (terroristsAtOnce < terroristCap) {
            terroristsAtOnce += 1;
            // Compared in single precision, subtracted in double, stored as float.
            if (spawnInterval > 0.1f) spawnInterval = static_cast<float>(static_cast<double>(spawnInterval) - 0.05);
            levelUpTime += 10;
        }
        levelUpTimer = 0;
    }
}

bool ZarketaAssault::onTouchBegan(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 point = touch->getLocation();
    for (Terrorist* t : terrorists) {
        if (t->getIsUp() && !t->getIsDying() && t->getBoundingBox().containsPoint(point)) {
            t->wasTapped();
            // The name is made once: it is too long to be built without allocating.
            static const std::string killedSound = "terrorist_killed.aac";
            engine::AudioEngine::getInstance()->playEffect(killedSound);
            if (HUD* hud = Util::hud()) {
                hud->scoreHighlight(point);
                hud->didScore();
            }
            break;
        }
    }
    if (shakabulaArmed) dropShakabula();
    if (bombArmed) dropBomb(point);
    return true;
}

void ZarketaAssault::dropBomb(const engine::Vec2& point) {
    engine::AudioEngine::getInstance()->playEffect("grenade.aac");
    if (engine::ParticleSystem* blast = engine::ParticleSystem::create("bombexplosion4.plist")) {
        blast->setVisible(true);
        blast->setPosition(point);
        addChild(blast, 3);
    }
    // A touch at (500, 400) covers x from 175 to 900 and y from 75 to 800. Only the top right
    // corner of a fighter's box is tested, so one with that corner at (950, 500) is spared even if
    // the rest lies inside.
    const engine::Rect square(point.x - kBombReachLow, point.y - kBombReachLow, kBombSide, kBombSide);
    for (Terrorist* t : getTerrorists(true)) {  // dying fighters included
        const engine::Rect box = t->getBoundingBox();
        if (square.containsPoint(engine::Vec2(box.getMaxX(), box.getMaxY()))) {
            t->wasTapped();
            scored();
        }
    }
    bombArmed = false;
}

void ZarketaAssault::dropShakabula() {
    engine::AudioEngine::getInstance()->playEffect("shakabula.aac");
    if (engine::ParticleSystem* blast = engine::ParticleSystem::create("bombexplosion3.plist")) {
        const engine::Size size = Util::screenSize();
        blast->setVisible(true);
        blast->setPosition(size.width / 2, size.height / 2);
        addChild(blast, 3);
    }
    for (Terrorist* t : getTerrorists(true)) {  // dying fighters included
        t->wasTapped();
        scored();
    }
    // Besides clearing the field, this puts the difficulty back to the values set in init; the cap
    // stays, as it depends on the board.
    shakabulaArmed = false;
    terroristsAtOnce = 3;
    spawnInterval = 0.5f;
    levelUpTime = 10.0f;
    engine::log("terroristatonce= %d", terroristsAtOnce);
}

void ZarketaAssault::scored() {
    if (HUD* hud = Util::hud()) hud->didScore();
}
