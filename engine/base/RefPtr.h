#pragma once
// Owning holders of reference-counted objects: RefPtr holds one reference to
// its object (retained on construction, copy and assignment, released on
// destruction and reset); RefMap holds one to each of its values.
#include "engine/base/Ref.h"

#include <cstddef>
#include <map>
#include <utility>

namespace engine {

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a reference of its own: the caller's reference stays the caller's.
    RefPtr(T* object) : _object(object) { retainObject(); }
    RefPtr(const RefPtr& other) : _object(other._object) { retainObject(); }
    RefPtr(RefPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& other) : _object(other.get()) { retainObject(); }
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) {
        reset(other._object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = _object;
            _object = other._object;
            other._object = nullptr;
            releaseObject(old);
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Holds object instead (retained before the old one is released, so
    // re-assigning the same object is safe). The field is updated before
    // the old object is released: a destructor that runs then sees the
    // holder's new value.
    void reset(T* object = nullptr) {
        if (object) static_cast<Ref*>(object)->retain();
        T* old = _object;
        _object = object;
        releaseObject(old);
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    operator T*() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

private:
    void retainObject() {
        if (_object) static_cast<Ref*>(_object)->retain();
    }
    static void releaseObject(T* object) {
        if (object) static_cast<Ref*>(object)->release();
    }

    T* _object = nullptr;
};

// A sorted map whose values are held references: insert retains (and
// releases what it replaces), erase, clear and destruction release.
template <class K, class T>
class RefMap {
public:
    using Map = std::map<K, RefPtr<T>>;

    // Holds value under key; a null value erases the key.
    void insert(const K& key, T* value) {
        if (!value) {
            erase(key);
            return;
        }
        _items[key] = value;
    }
    // Null when the key is absent.
    T* at(const K& key) const {
        auto it = _items.find(key);
        return it == _items.end() ? nullptr : it->second.get();
    }
    bool contains(const K& key) const { return _items.count(key) > 0; }
    bool erase(const K& key) {
        auto it = _items.find(key);
        if (it == _items.end()) return false;
        // The value is released after the map no longer holds it, so a
        // destructor that looks into the map finds a consistent one.
        RefPtr<T> held = std::move(it->second);
        _items.erase(it);
        return true;
    }
    void clear() {
        Map old;
        old.swap(_items);
    }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    typename Map::const_iterator begin() const { return _items.begin(); }
    typename Map::const_iterator end() const { return _items.end(); }

private:
    Map _items;
};

}  // namespace engine
