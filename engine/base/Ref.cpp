#include "engine/base/Ref.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<AutoreleasePool*>& poolStack() {
    static std::vector<AutoreleasePool*> stack;
    return stack;
}
// The innermost pool, kept beside the stack so that autorelease needs no lookup.
AutoreleasePool* g_current = nullptr;
}  // namespace

Ref::~Ref() = default;

void Ref::retainOfReleased() { assertFailed("retain of a released object", __FILE__, "retain", __LINE__); }

void Ref::releaseOfReleased() { assertFailed("release of a released object", __FILE__, "release", __LINE__); }

Ref* Ref::autorelease() {
    AutoreleasePool* pool = g_current ? g_current : AutoreleasePool::current();
    pool->addObject(this);
    return this;
}

AutoreleasePool::AutoreleasePool() {
    poolStack().push_back(this);
    g_current = this;
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    auto& stack = poolStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    g_current = stack.empty() ? nullptr : stack.back();
}

void AutoreleasePool::clearNested() {
    // Drained again from a destructor while draining: a batch of its own.
    while (!_objects.empty()) {
        std::vector<Ref*> batch;
        batch.swap(_objects);
        for (Ref* object : batch) object->release();
    }
}

void AutoreleasePool::clear() {
    if (_objects.empty()) return;  // most frames autorelease nothing
    // Releasing may autorelease more objects into this pool; take them too.
    if (_clearing) {
        clearNested();
        return;
    }
    _clearing = true;
    while (!_objects.empty()) {
        _draining.swap(_objects);  // _objects takes the spare (empty) storage
        for (Ref* object : _draining) object->release();
        _draining.clear();
    }
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

AutoreleasePool* AutoreleasePool::current() {
    if (g_current) return g_current;
    static AutoreleasePool* processPool = new AutoreleasePool();  // lives to process end
    (void)processPool;
    return poolStack().back();
}

}  // namespace engine
