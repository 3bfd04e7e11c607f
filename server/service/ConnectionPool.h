#pragma once
// A fixed set of connections lent to one caller at a time. Callers that find
// none free wait in line. A connection given back goes to whoever asks first
// (which keeps every connection busy), except that once the first in line has
// waited a millisecond it is handed to that one directly: a caller that gives
// one back and asks again at once cannot keep the others waiting for long.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zk::server {

template <typename T>
class ConnectionPool {
public:
    // Starts lending these.
    void open(std::vector<std::unique_ptr<T>> items) {
        std::lock_guard<std::mutex> lock(_mutex);
        _all = std::move(items);
        _idle.clear();
        for (auto& item : _all) _idle.push_back(item.get());
        _open = true;
    }

    bool isOpen() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _open;
    }

    // A connection, waiting in line for one when all are lent; nullptr once closed.
    T* acquire() {
        std::unique_lock<std::mutex> lock(_mutex);
        if (!_open) return nullptr;
        if (!_idle.empty()) return take();
        Waiter me;
        me.since = std::chrono::steady_clock::now();
        _waiters.push_back(&me);
        me.woken.wait(lock, [&] { return me.given != nullptr || !_idle.empty() || !_open; });
        if (me.given) return me.given;
        leave(&me);
        if (!_open) return nullptr;
        return take();
    }

    // Gives a connection back: to the first in line once it has waited long
    // enough, else to the pool with the first in line woken to take it.
    void release(T* item) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_open && !_waiters.empty()) {
            Waiter* first = _waiters.front();
            if (std::chrono::steady_clock::now() - first->since >= kHandOffAfter) {
                _waiters.pop_front();
                first->given = item;
                first->woken.notify_one();
                return;
            }
            _idle.push_back(item);
            first->woken.notify_one();
            return;
        }
        _idle.push_back(item);
        if (!_open && _idle.size() == _all.size()) _allBack.notify_all();
    }

    // Stops lending, waits until every connection lent is back, and hands
    // them all over to be ended.
    std::vector<std::unique_ptr<T>> close() {
        std::unique_lock<std::mutex> lock(_mutex);
        _open = false;
        for (Waiter* w : _waiters) w->woken.notify_one();
        _allBack.wait(lock, [this] { return _idle.size() == _all.size(); });
        _idle.clear();
        return std::move(_all);
    }

private:
    static constexpr std::chrono::milliseconds kHandOffAfter{1};

    struct Waiter {
        std::condition_variable woken;
        T* given = nullptr;
        std::chrono::steady_clock::time_point since;
    };

    T* take() {
        T* item = _idle.back();
        _idle.pop_back();
        return item;
    }
    void leave(Waiter* w) {
        for (auto it = _waiters.begin(); it != _waiters.end(); ++it)
            if (*it == w) {
                _waiters.erase(it);
                return;
            }
    }

    mutable std::mutex _mutex;
    std::condition_variable _allBack;
    std::deque<Waiter*> _waiters;
    std::vector<T*> _idle;
    std::vector<std::unique_ptr<T>> _all;
    bool _open = false;
};

}  // namespace zk::server
