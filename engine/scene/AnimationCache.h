#pragma once
// Named frame animations shared between screens.
#include "engine/base/RefPtr.h"
#include "engine/base/Singleton.h"
#include "engine/scene/Animation.h"

#include <cstdint>
#include <string>

namespace engine {

class AnimationCache : public Singleton<AnimationCache> {
public:
    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const;  // null when missing
    void removeAnimation(const std::string& name);
    void removeAllAnimations();
    // Moves on with every change of any cache's contents (and when the cache
    // goes): a caller that remembers what a lookup gave may keep using it
    // while the generation it saw stands, as the cache still holds it then.
    static std::uint64_t generation() { return s_generation; }

private:
    friend class Singleton<AnimationCache>;
    AnimationCache() = default;
    ~AnimationCache() { removeAllAnimations(); }
    RefMap<std::string, Animation> _animations;
    static inline std::uint64_t s_generation = 1;
};

}  // namespace engine
