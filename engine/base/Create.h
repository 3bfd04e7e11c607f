#pragma once
// Two-phase creation of engine objects, written once: a static factory
// allocates its object (where its constructor is reachable) and hands it
// here with the initialiser to run and that initialiser's arguments.
//
//   static Sprite* create(const std::string& file) {
//       return engine::create(new Sprite(), &Sprite::initWithFile, file);
//   }
//
// The initialiser may be a member function or any callable taking the object
// first; for an overloaded member, pass a lambda. An object its constructor
// makes whole needs none:
//
//   static PathBuilder* create(const std::string& path) {
//       return engine::create(new PathBuilder(path));
//   }
#include <functional>
#include <utility>

namespace engine {

// Runs init(object, args...). On success the object is handed to the
// autorelease pool and returned; on failure it is deleted and null returned.
template <class T, class Init, class... Args>
T* create(T* object, Init&& init, Args&&... args) {
    if (object && std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// An object with nothing left to initialise, handed to the autorelease pool.
template <class T>
T* create(T* object) {
    if (object) object->autorelease();
    return object;
}

}  // namespace engine

// The usual static factory of an engine class whose init() takes no
// argument: allocates, initialises and hands out an autoreleased object,
// or null when init() fails.
#define ZK_CREATE_FUNC(T)                                                           \
    static T* create() {                                                            \
        return ::engine::create(new T(), [](T* object) { return object->init(); }); \
    }
