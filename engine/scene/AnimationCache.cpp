/*
 * Keeps animations by name and moves the shared generation on before each change, so remembered
 * lookups go stale; removing an unknown name moves it too, adding null does not.
 */
#include "engine/scene/AnimationCache.h"

namespace engine {

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    ++s_generation;
    _animations.insert(name, animation);
}

Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

void AnimationCache::removeAnimation(const std::string& name) {
    ++s_generation;
    _animations.erase(name);
}

void AnimationCache::removeAllAnimations() {
    ++s_generation;
    _animations.clear();
}

}  // namespace engine
