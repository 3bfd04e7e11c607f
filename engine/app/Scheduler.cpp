/*
 * Runs per-frame callbacks and keyed timers from lists that keep their entries in place while a
 * pass walks them. New entries wait in pending lists until a later frame's pass merges them,
 * removed ones are marked dead and swept out after the walk, and those of paused targets move to
 * parked lists. Lookups and removals therefore have to cover all three lists of a kind. _updating
 * tells the other methods whether they may change the walked lists at once or must leave that to
 * the end of update(). beginFrame() has to advance the frame between scheduling and update(), or
 * new entries stay pending.
 */
#include "engine/app/Scheduler.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
// Durations are floats and frame times add up in steps of 1/60 s; a timer
// within this of its due time fires.
constexpr double kTimeEpsilon = 1e-6;
// The idle flag of an entry scheduled without one: never idle.
constexpr bool kNeverIdle = false;
}  // namespace

namespace {
// Removes the entries that match from a list. Their callbacks are handed to
// `retired` rather than destroyed here: a callback may hold the last reference
// to an object whose destructor unschedules its own entries, which must find
// the list whole.
template <class Entry, class Pred>
void removeEntries(std::vector<Entry>& entries, Pred pred, std::vector<Scheduler::Callback>& retired) {
    // The predicate runs again in remove_if after the matching callbacks have been emptied, so it
    // must not depend on the callback. The erase then destroys only empty callbacks, and no
    // foreign destructor runs while entries are being shifted.
    for (Entry& e : entries)
        if (pred(e)) retired.push_back(std::exchange(e.callback, nullptr));
    entries.erase(std::remove_if(entries.begin(), entries.end(), pred), entries.end());
}
}  // namespace

// The paused argument counts only for a target not yet known; a known one keeps its state. The
// record outlives the target's entries and goes away in forgetTarget().
void Scheduler::addRef(const void* target, bool paused) {
    auto it = _targets.find(target);
    if (it == _targets.end()) _targets.emplace(target, TargetInfo{paused, 0});
}

void Scheduler::dropRef(const void*) {}

void Scheduler::scheduleUpdate(const void* target, int priority, bool paused, const Callback& callback,
                               const bool* idle) {
    if (!target || !callback) return;
    // A second call is dropped whole, so a new priority or callback takes effect only after
    // unscheduleUpdate().
    if (isUpdateScheduled(target)) return;
    auto it = _targets.find(target);
    // The state remembered for the target wins over the argument: after pauseTarget(), scheduling
    // with paused false still gives a paused entry.
    bool isPaused = it != _targets.end() ? it->second.paused : paused;
    addRef(target, paused);
    // Goes to the pending list even outside a pass. The frame stamp holds it back until a later
    // frame, and the sequence number settles the order among equal priorities.
    _pendingUpdates.push_back({target, priority, callback, isPaused, false, _frame, _nextSeq++, idle ? idle : &kNeverIdle});
}

void Scheduler::unscheduleUpdate(const void* target) {
    std::vector<Callback> retired;  // destroyed last, once the lists are whole
    // Only marked here, because a pass may be walking this list and the callback now running may
    // belong to this very entry. The pending and parked lists are not walked during callbacks, so
    // their entries can go at once.
    for (UpdateEntry& u : _updates) {
        if (u.target == target && !u.dead) {
            u.dead = true;
            _hasDead = true;
        }
    }
    removeEntries(_pendingUpdates, [&](const UpdateEntry& u) { return u.target == target; }, retired);
    removeEntries(_parkedUpdates, [&](const UpdateEntry& u) { return u.target == target; }, retired);
    if (!_updating) compact(retired);
}

// Dead entries do not count, so a callback that unschedules its own update can schedule it again
// within the same pass.
bool Scheduler::isUpdateScheduled(const void* target) const {
    for (const UpdateEntry& u : _updates)
        if (u.target == target && !u.dead) return true;
    for (const UpdateEntry& u : _pendingUpdates)
        if (u.target == target) return true;
    for (const UpdateEntry& u : _parkedUpdates)
        if (u.target == target) return true;
    return false;
}

void Scheduler::schedule(const Callback& callback, const void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(const Callback& callback, const void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!target || !callback) {
        ZK_ASSERT(false, "schedule: null target or callback");
        return;
    }
    if (key.empty()) {
        ZK_ASSERT(false, "schedule: the key is empty");
        return;
    }
    // The replacement starts over: elapsed time is zero, its place is last in the order, and it
    // waits for the next frame.
    unschedule(key, target);  // a key is unique per target
    auto it = _targets.find(target);
    bool isPaused = it != _targets.end() ? it->second.paused : paused;
    addRef(target, paused);
    // Negative times are clamped to 0. The delay phase is used only for a delay above 0, so with
    // interval 2 and delay 0 the first call comes after 2 seconds, not at once.
    TimerEntry t{target, key, callback, interval < 0 ? 0 : interval, delay < 0 ? 0 : delay, repeat,
                 delay > 0, 0.0, isPaused, false, _frame, _nextSeq++};
    _pendingTimers.push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    std::vector<Callback> retired;  // destroyed last, once the lists are whole
    for (TimerEntry& t : _timers) {
        if (t.target == target && !t.dead && t.key == key) {
            t.dead = true;
            _hasDead = true;
        }
    }
    removeEntries(_pendingTimers, [&](const TimerEntry& t) { return t.target == target && t.key == key; },
                  retired);
    removeEntries(_parkedTimers, [&](const TimerEntry& t) { return t.target == target && t.key == key; },
                  retired);
    if (!_updating) compact(retired);
}

// A timer making its last call is already dead, so it reports false from inside that callback.
bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    for (const TimerEntry& t : _timers)
        if (t.target == target && !t.dead && t.key == key) return true;
    for (const TimerEntry& t : _pendingTimers)
        if (t.target == target && t.key == key) return true;
    for (const TimerEntry& t : _parkedTimers)
        if (t.target == target && t.key == key) return true;
    return false;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    std::vector<Callback> retired;  // destroyed last, once the lists are whole
    // This shortcut holds because both scheduling methods record the target before adding an
    // entry, and only forgetTarget() removes the record.
    if (_targets.find(target) == _targets.end()) return;  // nothing was ever scheduled or paused
    for (UpdateEntry& u : _updates)
        if (u.target == target && !u.dead) u.dead = _hasDead = true;
    for (TimerEntry& t : _timers)
        if (t.target == target && !t.dead) t.dead = _hasDead = true;
    removeEntries(_pendingUpdates, [&](const UpdateEntry& u) { return u.target == target; }, retired);
    removeEntries(_pendingTimers, [&](const TimerEntry& t) { return t.target == target; }, retired);
    removeEntries(_parkedUpdates, [&](const UpdateEntry& u) { return u.target == target; }, retired);
    removeEntries(_parkedTimers, [&](const TimerEntry& t) { return t.target == target; }, retired);
    if (!_updating) compact(retired);
}

void Scheduler::forgetTarget(const void* target) {
    // Must come before the erase: it looks the target up in _targets and would return early,
    // leaving the entries behind, if the record were gone.
    unscheduleAllForTarget(target);
    _targets.erase(target);
}

// Clears entries only; the paused states in _targets remain and apply to whatever is scheduled
// later.
void Scheduler::unscheduleAll() {
    std::vector<Callback> retired;  // destroyed last, once the lists are whole
    for (UpdateEntry& u : _updates) u.dead = true;
    for (TimerEntry& t : _timers) t.dead = true;
    _hasDead = true;
    removeEntries(_pendingUpdates, [](const UpdateEntry&) { return true; }, retired);
    removeEntries(_pendingTimers, [](const TimerEntry&) { return true; }, retired);
    removeEntries(_parkedUpdates, [](const UpdateEntry&) { return true; }, retired);
    removeEntries(_parkedTimers, [](const TimerEntry&) { return true; }, retired);
    if (!_updating) compact(retired);
}

void Scheduler::pauseTarget(const void* target) {
    // Records the pause even for a target without entries, so that what it schedules later starts
    // out paused.
    auto [it, firstSeen] = _targets.try_emplace(target);
    it->second.paused = true;
    // Every entry adds its target first, so a target seen only now has none
    // to mark (most nodes leaving a screen schedule nothing).
    if (firstSeen) return;
    for (UpdateEntry& u : _updates)
        if (u.target == target) u.paused = true;
    // Pending entries are only flagged; mergePending() sends them to the parked lists when their
    // turn comes.
    for (UpdateEntry& u : _pendingUpdates)
        if (u.target == target) u.paused = true;
    for (TimerEntry& t : _timers)
        if (t.target == target) t.paused = true;
    for (TimerEntry& t : _pendingTimers)
        if (t.target == target) t.paused = true;
    // The walked lists keep their entries during a pass; they move after it.
    if (_updating)
        _parkPending = true;
    else
        park();
}

void Scheduler::park() {
    _parkPending = false;
    // Dead entries are left for compact(), so a parked list never receives one. A target paused
    // and resumed within one pass has its flag cleared again by now and stays where it is.
    auto parkedUpdate = [](const UpdateEntry& u) { return u.paused && !u.dead; };
    if (std::any_of(_updates.begin(), _updates.end(), parkedUpdate)) {
        for (UpdateEntry& u : _updates)
            if (parkedUpdate(u)) _parkedUpdates.push_back(std::move(u));
        // The entries just moved from are still tested here; that works because moving leaves the
        // plain paused and dead flags unchanged.
        _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                      [](const UpdateEntry& u) { return u.paused && !u.dead; }),
                       _updates.end());
    }
    auto parkedTimer = [](const TimerEntry& t) { return t.paused && !t.dead; };
    if (std::any_of(_timers.begin(), _timers.end(), parkedTimer)) {
        for (TimerEntry& t : _timers)
            if (parkedTimer(t)) _parkedTimers.push_back(std::move(t));
        _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                                     [](const TimerEntry& t) { return t.paused && !t.dead; }),
                      _timers.end());
    }
}

// The list stays sorted by priority, then sequence number, so a returning entry regains its old
// place: with equal priorities, number 5 lands between 3 and 9 however long it was parked.
void Scheduler::insertUpdate(UpdateEntry&& entry) {
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry, [](const UpdateEntry& a, const UpdateEntry& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
    });
    _updates.insert(pos, std::move(entry));
}

void Scheduler::insertTimer(TimerEntry&& entry) {
    auto pos = std::upper_bound(_timers.begin(), _timers.end(), entry,
                                [](const TimerEntry& a, const TimerEntry& b) { return a.seq < b.seq; });
    _timers.insert(pos, std::move(entry));
}

void Scheduler::unpark(const void* target) {
    // During a pass the walked lists stay as they are: the entries wait in
    // the pending lists and take their places at the start of the next pass.
    auto ofTarget = [target](const auto& e) { return e.target == target; };
    if (std::any_of(_parkedUpdates.begin(), _parkedUpdates.end(), ofTarget)) {
        for (UpdateEntry& u : _parkedUpdates) {
            if (u.target != target) continue;
            u.paused = false;
            // Inserting into a list being walked could reallocate it under the loop in update().
            // The entry keeps its old frame stamp, so the next merge accepts it.
            if (_updating)
                _pendingUpdates.push_back(std::move(u));
            else
                insertUpdate(std::move(u));
        }
        _parkedUpdates.erase(std::remove_if(_parkedUpdates.begin(), _parkedUpdates.end(),
                                            [target](const UpdateEntry& u) { return u.target == target; }),
                             _parkedUpdates.end());
    }
    if (std::any_of(_parkedTimers.begin(), _parkedTimers.end(), ofTarget)) {
        for (TimerEntry& t : _parkedTimers) {
            if (t.target != target) continue;
            t.paused = false;
            if (_updating)
                _pendingTimers.push_back(std::move(t));
            else
                insertTimer(std::move(t));
        }
        _parkedTimers.erase(std::remove_if(_parkedTimers.begin(), _parkedTimers.end(),
                                           [target](const TimerEntry& t) { return t.target == target; }),
                            _parkedTimers.end());
    }
}

void Scheduler::resumeTarget(const void* target) {
    auto it = _targets.find(target);
    if (it == _targets.end()) return;
    it->second.paused = false;
    // Flags in the walked lists matter when the target was paused earlier in the same pass and is
    // not parked yet: clearing them lets the entries go on in place.
    for (UpdateEntry& u : _updates)
        if (u.target == target) u.paused = false;
    for (UpdateEntry& u : _pendingUpdates)
        if (u.target == target) u.paused = false;
    for (TimerEntry& t : _timers)
        if (t.target == target) t.paused = false;
    for (TimerEntry& t : _pendingTimers)
        if (t.target == target) t.paused = false;
    unpark(target);
}

bool Scheduler::isTargetPaused(const void* target) const {
    auto it = _targets.find(target);
    return it != _targets.end() && it->second.paused;
}

// The one method here that takes the lock on behalf of other threads; the entry lists and _targets
// have no lock and belong to the thread that runs update().
void Scheduler::performFunctionInMainThread(std::function<void()> function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_queueMutex);
    _queued.push_back(std::move(function));
    _hasQueued.store(true, std::memory_order_release);
}

// Runs before _updating is set, so it may insert into the walked lists directly.
void Scheduler::mergePending() {
    // Entries of paused targets go straight to the set-aside lists.
    if (!_pendingUpdates.empty()) {
        std::vector<UpdateEntry> keep;
        for (UpdateEntry& u : _pendingUpdates) {
            // An entry stamped in frame 5 is kept while _frame is 5 and merged by the first pass
            // after beginFrame() makes it 6.
            if (u.addedInFrame >= _frame)
                keep.push_back(std::move(u));
            else if (u.paused)
                _parkedUpdates.push_back(std::move(u));
            else
                insertUpdate(std::move(u));
        }
        _pendingUpdates.swap(keep);
    }
    if (!_pendingTimers.empty()) {
        std::vector<TimerEntry> keep;
        for (TimerEntry& t : _pendingTimers) {
            if (t.addedInFrame >= _frame)
                keep.push_back(std::move(t));
            else if (t.paused)
                _parkedTimers.push_back(std::move(t));
            else
                insertTimer(std::move(t));
        }
        _pendingTimers.swap(keep);
    }
}

void Scheduler::compact(std::vector<Callback>& retired) {
    if (!_hasDead) return;
    _hasDead = false;
    removeEntries(_updates, [](const UpdateEntry& u) { return u.dead; }, retired);
    removeEntries(_timers, [](const TimerEntry& t) { return t.dead; }, retired);
}

void Scheduler::runQueued() {
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Taken out under the lock but run without it, so a queued function can queue another
        // without deadlock; that one runs in the next pass.
        queued.swap(_queued);
        _hasQueued.store(false, std::memory_order_relaxed);
    }
    // These run before the merge and outside the walk, so they may change the lists directly. What
    // they schedule carries the current frame and still waits for the next one.
    for (auto& function : queued) function();
}

void Scheduler::dropDead() {
    std::vector<Callback> retired;  // destroyed last, once the lists are whole
    compact(retired);
}

void Scheduler::update(float dt) {
    // The acquire load pairs with the release store made when a function is queued, and spares the
    // lock in frames with nothing queued.
    if (_hasQueued.load(std::memory_order_acquire)) runQueued();
    if (!_pendingUpdates.empty() || !_pendingTimers.empty()) mergePending();
    _updating = true;
    // Entries are only appended to the pending lists and marked dead during
    // the pass, so the vectors (their ends and the callbacks being run) stay in place.
    for (UpdateEntry *u = _updates.data(), *end = u + _updates.size(); u != end; ++u) {
        // The flags are read as each entry comes up, so a callback can stop or pause one further
        // down the list in this same pass.
        if (u->isSkipped()) continue;
        u->callback(dt);
    }
    if (!_timers.empty()) runTimers(dt);
    // Cleared before the clean-up, so that a destructor run by dropDead() which unschedules more
    // entries removes them at once instead of leaving them marked.
    _updating = false;
    if (_hasDead) dropDead();
    if (_parkPending) park();
}

void Scheduler::runTimers(float dt) {
    for (TimerEntry *timer = _timers.data(), *end = timer + _timers.size(); timer != end; ++timer) {
        TimerEntry& t = *timer;
        // Skipped before time is added, so a paused timer resumes with the elapsed time it had.
        if (t.dead || t.paused) continue;
        t.elapsed += dt;
        bool fire = false;
        double passed = t.elapsed;
        if (t.useDelay) {
            // The delay phase ends here once and drops any overshoot: with delay 1 and 1.01
            // seconds elapsed the callback gets 1.01, and the first interval counts from 0.
            if (t.elapsed + kTimeEpsilon >= t.delay) {
                fire = true;
                t.useDelay = false;
                t.elapsed = 0;
            }
        } else if (t.interval <= 0) {
            // An interval of 0 fires in each pass with that frame's time; resetting elapsed keeps
            // it from growing.
            fire = true;
            passed = dt;
            t.elapsed = 0;
        } else if (t.elapsed + kTimeEpsilon >= t.interval) {
            fire = true;
            // The overshoot is carried over, so calls do not drift: 0.51 elapsed at interval 0.5
            // leaves 0.01. A timer fires at most once per pass, so after 1.2 seconds the remaining
            // 0.7 fires in the next one. The max stops a call made within the epsilon before its
            // due time from leaving a negative rest.
            t.elapsed = std::max(0.0, t.elapsed - t.interval);
        }
        if (!fire) continue;
        // A repeat of 2 gives three calls: the first two count it down to 0 and the third finds 0
        // and is the last. REPEAT_FOREVER is never counted down.
        bool last = t.repeat != REPEAT_FOREVER && t.repeat == 0;
        if (!last && t.repeat != REPEAT_FOREVER) --t.repeat;
        if (last) {
            // Marked dead before the call, so the callback can schedule the same key again and the
            // new entry is not mistaken for this one.
            t.dead = true;
            _hasDead = true;
        }
        t.callback(static_cast<float>(passed));
    }
}

}  // namespace engine
