#include "engine/scene/AnimationCache.h"

namespace engine {

namespace {
AnimationCache* g_instance = nullptr;
}

AnimationCache* AnimationCache::getInstance() {
    if (!g_instance) g_instance = new AnimationCache();
    return g_instance;
}

void AnimationCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

AnimationCache::~AnimationCache() { removeAllAnimations(); }

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    animation->retain();
    auto it = _animations.find(name);
    if (it != _animations.end()) {
        it->second->release();
        it->second = animation;
    } else {
        _animations[name] = animation;
    }
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) {
    auto it = _animations.find(name);
    if (it == _animations.end()) return;
    it->second->release();
    _animations.erase(it);
}

void AnimationCache::removeAllAnimations() {
    auto old = std::move(_animations);
    _animations.clear();
    for (auto& entry : old) entry.second->release();
}

}  // namespace engine
