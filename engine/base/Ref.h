#pragma once
// Reference-counted base of engine objects, and the per-frame autorelease pool.
#include <cstddef>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    // Inline: actions and nodes are retained and released many times a frame.
    void retain() {
        if (_referenceCount == 0) retainOfReleased();
        ++_referenceCount;
    }
    // Drops one reference; deletes the object when none is left.
    void release() {
        if (_referenceCount == 0) releaseOfReleased();
        if (--_referenceCount == 0) delete this;
    }
    // Hands one reference to the current autorelease pool, which releases it
    // when it is drained at the end of the frame.
    Ref* autorelease();
    unsigned getReferenceCount() const { return _referenceCount; }

protected:
    Ref() = default;

private:
    // Log the misuse; the count changes as it would anyway.
    void retainOfReleased();
    void releaseOfReleased();
    unsigned _referenceCount = 1;
};

// Objects autoreleased during a frame are released when the director drains
// the pool after drawing. Pools nest: tests may push their own.
class AutoreleasePool {
public:
    AutoreleasePool();   // pushes itself as the current pool
    ~AutoreleasePool();  // drains and pops itself
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object) { _objects.push_back(object); }
    void clear();  // releases every object added so far
    bool contains(const Ref* object) const;
    std::size_t size() const { return _objects.size(); }

    // The innermost pool; a process-wide pool is made on first use.
    static AutoreleasePool* current();

private:
    std::vector<Ref*> _objects;
    // The batch being released, kept between drains so that a frame's
    // objects reuse its storage instead of allocating it anew.
    std::vector<Ref*> _draining;
    bool _clearing = false;
    void clearNested();
};

}  // namespace engine
