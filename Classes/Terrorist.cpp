/*
 * Runs a fighter as chains of timed actions on his own sprite. start launches two side by side: a
 * countdown that ends in stop, which shoots and ducks, and the rise, which leads into the endless
 * aim loop. A tap stops all running actions and with them the countdown, so a tapped fighter does
 * not shoot.
 */
#include "Classes/Terrorist.h"

#include "Classes/Util.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/Animate.h"

namespace {
// Frame numbers of the fighter's animations in the "bh/%04d" frames.
constexpr int kRiseFirst = 0, kRiseLast = 10;
// The way back covers only 11 to 21, so frames 22 to 41 appear only on the way forward.
constexpr int kAimFirst = 11, kAimLast = 41, kAimBackLast = 21;
constexpr int kDeathFirst = 42, kDeathLast = 51;
}  // namespace

Terrorist* Terrorist::create() { return engine::create(new Terrorist(), &Terrorist::initFighter); }

bool Terrorist::initFighter() {
    // A new fighter shows the first frame of his rise. (The sprite's
    // initialisers call init() themselves, so this is not init().)
    return initWithSpriteFrameName("bh/0000");
}

void Terrorist::start(bool noPenaltyShot) {
    noPenalty = noPenaltyShot;
    start();
}

void Terrorist::start() {
    // A countdown left from an earlier raise would otherwise end this one too soon.
    stopAllActions();
    isUp = true;
    armed = true;
    isDying = false;
    // It runs beside the rise, so the 3.5 seconds include the rising itself.
    runAction(engine::Sequence::create(engine::DelayTime::create(upTime),
                                       engine::CallFunc::create([this] { stop(); })));
    runAction(engine::Sequence::create(Util::getAnimationWithFrames(kRiseFirst, kRiseLast),
                                       engine::CallFunc::create([this] { startLoopAnimation(); })));
}

void Terrorist::startLoopAnimation() {
    if (!isUp) return;
    auto* round = engine::Sequence::create(Util::getAnimationWithFrames(kAimFirst, kAimLast),
                                           Util::getReversedAnimationWithFrames(kAimFirst, kAimBackLast));
    runAction(engine::RepeatForever::create(round));
}

void Terrorist::stop() {
    stopAllActions();
    // The shot comes first, before the ducking, and isUp stays true until the ducking has ended.
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { reset(); }),
                                       Util::getReversedAnimationWithFrames(kRiseFirst, kRiseLast),
                                       engine::CallFunc::create([this] { setIsUpFalse(); })));
}

void Terrorist::stopEarly() {
    // Disarming comes before stop, whose chain calls reset: reset then returns without a shot.
    armed = false;
    isUp = false;
    stopAllActions();
    stop();
}

void Terrorist::reset() {
    if (noPenalty || !armed) return;
    if (_onShot) _onShot();
}

void Terrorist::wasTapped() {
    stopAllActions();
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { setIsDyingTrue(); }),
                                       Util::getAnimationWithFrames(kDeathFirst, kDeathLast),
                                       engine::CallFunc::create([this] { setIsUpFalse(); })));
}

void Terrorist::setIsUpFalse() {
    isUp = false;
    isDying = false;
}

void Terrorist::setIsDyingTrue() { isDying = true; }
