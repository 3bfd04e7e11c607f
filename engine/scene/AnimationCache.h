#pragma once
// Named frame animations shared between screens.
#include "engine/scene/Animation.h"

#include <string>
#include <unordered_map>

namespace engine {

class AnimationCache {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    void addAnimation(Animation* animation, const std::string& name);  // retained
    Animation* getAnimation(const std::string& name) const;            // null when missing
    void removeAnimation(const std::string& name);
    void removeAllAnimations();

private:
    AnimationCache() = default;
    ~AnimationCache();
    std::unordered_map<std::string, Animation*> _animations;
};

}  // namespace engine
