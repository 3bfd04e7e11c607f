#pragma once
// A frame animation: sprite frames, each shown for a number of delay units.
#include "engine/base/Ref.h"
#include "engine/scene/RefVector.h"
#include "engine/scene/SpriteFrame.h"

#include <string>
#include <vector>

namespace engine {

class Animation : public Ref {
public:
    static Animation* create();
    // Every frame lasts one unit of delayPerUnit seconds; played `loops` times.
    static Animation* createWithSpriteFrames(const RefVector<SpriteFrame>& frames, float delayPerUnit = 0,
                                             unsigned loops = 1);
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit = 0,
                                             unsigned loops = 1);

    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1);
    // Adds the cache's frame of that name; false, logged, when missing.
    bool addSpriteFrameWithName(const std::string& name, float delayUnits = 1);
    // Adds a frame over a whole image file; false, logged, when missing.
    bool addSpriteFrameWithFile(const std::string& file, float delayUnits = 1);

    std::size_t getFrameCount() const { return _frames.size(); }
    SpriteFrame* getFrame(std::size_t index) const { return _frames.at(index); }
    float getDelayUnits(std::size_t index) const { return index < _delayUnits.size() ? _delayUnits[index] : 0; }
    const RefVector<SpriteFrame>& getFrames() const { return _frames; }
    float getTotalDelayUnits() const;
    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    // Seconds for all loops.
    float getDuration() const { return getTotalDelayUnits() * _delayPerUnit * static_cast<float>(_loops); }
    void setLoops(unsigned loops) { _loops = loops; }
    unsigned getLoops() const { return _loops; }
    // When set, a stopped or finished animation puts back the frame shown before it.
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }

    // The same frames in the opposite order (delays reversed too).
    Animation* reversed() const;
    Animation* clone() const;

private:
    Animation() = default;
    RefVector<SpriteFrame> _frames;
    std::vector<float> _delayUnits;
    float _delayPerUnit = 0;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

}  // namespace engine
