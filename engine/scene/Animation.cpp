/*
 * Builds frame animations as two parallel lists, one of sprite frames and one of the delay units
 * each is shown for. Every way of adding a frame ends in addSpriteFrame, which grows both lists
 * together, so an index means the same frame in each. Copies and reversals carry over the timing,
 * the loop count and the restore setting.
 */
#include "engine/scene/Animation.h"

#include "engine/base/Log.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

// The new object is autoreleased, so a caller that keeps it must take its own reference.
Animation* Animation::create() {
    auto* animation = new Animation();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const RefVector<SpriteFrame>& frames, float delayPerUnit, unsigned loops) {
    return createWithSpriteFrames(frames.raw(), delayPerUnit, loops);
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    // Null entries are skipped by addSpriteFrame, so the result can have fewer frames than the
    // list given.
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->_delayPerUnit = delayPerUnit;
    animation->_loops = loops;
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    if (!frame) return;
    _frames.pushBack(frame);
    _delayUnits.push_back(delayUnits);
}

bool Animation::addSpriteFrameWithName(const std::string& name, float delayUnits) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logWarning("Animation: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    addSpriteFrame(frame, delayUnits);
    return true;
}

bool Animation::addSpriteFrameWithFile(const std::string& file, float delayUnits) {
    SpriteFrame* frame = SpriteFrame::create(file);
    if (!frame) return false;
    addSpriteFrame(frame, delayUnits);
    return true;
}

float Animation::getTotalDelayUnits() const {
    float total = 0;
    for (float units : _delayUnits) total += units;
    return total;
}

Animation* Animation::reversed() const {
    Animation* animation = create();
    // Testing before the decrement ends the loop at zero without wrapping the unsigned index.
    // Delays 1, 2, 3 come out as 3, 2, 1, each still with its own frame.
    for (std::size_t i = _frames.size(); i-- > 0;) animation->addSpriteFrame(_frames[i], _delayUnits[i]);
    animation->_delayPerUnit = _delayPerUnit;
    animation->_loops = _loops;
    animation->_restoreOriginalFrame = _restoreOriginalFrame;
    return animation;
}

Animation* Animation::clone() const {
    Animation* animation = create();
    animation->_frames = _frames;
    animation->_delayUnits = _delayUnits;
    animation->_delayPerUnit = _delayPerUnit;
    animation->_loops = _loops;
    animation->_restoreOriginalFrame = _restoreOriginalFrame;
    return animation;
}

}  // namespace engine
