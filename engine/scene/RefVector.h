/*
 * Wraps a plain std::vector of pointers in which each slot owns a retain of its own, so an object
 * held twice is retained twice. Removals take the pointer out of the vector before releasing it,
 * so a destructor that runs as a result finds the list already consistent. Copies retain, while
 * moves and swaps hand references over without touching a count. Null is turned away on entry, so
 * the release loops need no test.
 */
#pragma once
// A vector of reference-counted objects that holds one reference to each
// element: adding retains, removing and destruction release.
#include "engine/base/Ref.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class RefVector {
public:
    RefVector() = default;
    RefVector(const RefVector& other) : _items(other._items) { retainAll(); }
    // The references travel with the pointers; other must end up empty, or its destructor would
    // release them a second time.
    RefVector(RefVector&& other) noexcept : _items(std::move(other._items)) { other._items.clear(); }
    RefVector& operator=(const RefVector& other) {
        if (this != &other) {
            // The copy retains the new elements before the old ones, swapped into it, are released
            // at the end of the block, so an object in both lists never drops to zero in between.
            RefVector copy(other);
            swap(copy);
        }
        return *this;
    }
    RefVector& operator=(RefVector&& other) noexcept {
        if (this != &other) {
            clear();
            _items.swap(other._items);
        }
        return *this;
    }
    ~RefVector() { clear(); }

    void pushBack(T* item) {
        if (!item) return;
        item->retain();
        _items.push_back(item);
    }
    void insert(std::size_t index, T* item) {
        if (!item) return;
        item->retain();
        // An index past the end appends: 9 in a list of 3 becomes 3.
        _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(std::min(index, _items.size())), item);
    }
    // Removes the first occurrence; false when the item is not held.
    bool eraseObject(T* item) {
        auto it = std::find(_items.begin(), _items.end(), item);
        if (it == _items.end()) return false;
        _items.erase(it);
        item->release();
        return true;
    }
    void erase(std::size_t index) {
        if (index >= _items.size()) return;
        T* item = _items[index];
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(index));
        item->release();
    }
    void popBack() {
        if (_items.empty()) return;
        T* item = _items.back();
        _items.pop_back();
        item->release();
    }
    void clear() {
        // The member is emptied before the first release, so a destructor that reaches back into
        // this list cannot disturb the loop over old.
        std::vector<T*> old;
        old.swap(_items);
        for (T* item : old) item->release();
    }
    void swap(RefVector& other) noexcept { _items.swap(other._items); }
    void reserve(std::size_t n) { _items.reserve(n); }

    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    T* at(std::size_t index) const { return index < _items.size() ? _items[index] : nullptr; }
    // Unlike at(), this has no range check: index must be below size().
    T* operator[](std::size_t index) const { return _items[index]; }
    T* front() const { return _items.empty() ? nullptr : _items.front(); }
    T* back() const { return _items.empty() ? nullptr : _items.back(); }
    bool contains(const T* item) const { return std::find(_items.begin(), _items.end(), item) != _items.end(); }
    // Index of the first occurrence, or -1.
    long indexOf(const T* item) const {
        auto it = std::find(_items.begin(), _items.end(), item);
        return it == _items.end() ? -1 : static_cast<long>(it - _items.begin());
    }

    typename std::vector<T*>::const_iterator begin() const { return _items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return _items.end(); }
    const std::vector<T*>& raw() const { return _items; }

private:
    void retainAll() {
        for (T* item : _items) item->retain();
    }
    std::vector<T*> _items;
};

}  // namespace engine
