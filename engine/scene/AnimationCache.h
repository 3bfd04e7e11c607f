#pragma once
// Named frame animations shared between screens.
#include "engine/base/RefPtr.h"
#include "engine/base/Singleton.h"
#include "engine/scene/Animation.h"

#include <string>

namespace engine {

class AnimationCache : public Singleton<AnimationCache> {
public:
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;  // null when missing
    void removeAnimation(const std::string& name);
    void removeAllAnimations();

private:
    friend class Singleton<AnimationCache>;
    AnimationCache() = default;
    ~AnimationCache() { removeAllAnimations(); }
    RefMap<std::string, Animation> _animations;
};

}  // namespace engine
