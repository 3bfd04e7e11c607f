#include "engine/base/Ref.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}
}  // namespace

Ref::~Ref() = default;

void Ref::retainOfReleased() { assertFailed("retain of a released object", __FILE__, "retain", __LINE__); }

void Ref::releaseOfReleased() { assertFailed("release of a released object", __FILE__, "release", __LINE__); }

Ref* Ref::autorelease() {
    AutoreleasePool::current()->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool() { poolStack().push_back(this); }

AutoreleasePool::~AutoreleasePool() {
    clear();
    auto& stack = poolStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

void AutoreleasePool::addObject(Ref* object) { _objects.push_back(object); }

void AutoreleasePool::clear() {
    // Releasing may autorelease more objects into this pool; take them too.
    // The emptied list keeps its room for the next frame's objects.
    std::vector<Ref*> batch;
    while (!_objects.empty()) {
        batch.swap(_objects);
        for (Ref* object : batch) object->release();
        batch.clear();
    }
    if (batch.capacity() > _objects.capacity()) batch.swap(_objects);
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

AutoreleasePool* AutoreleasePool::current() {
    auto& stack = poolStack();
    if (stack.empty()) {
        static AutoreleasePool* processPool = new AutoreleasePool();  // lives to process end
        (void)processPool;
    }
    return stack.back();
}

}  // namespace engine
