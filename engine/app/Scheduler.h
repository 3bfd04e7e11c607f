#pragma once
// Per-frame updates and keyed timed callbacks, by target.
//
// One scheduler pass (update) runs, in this order: functions queued from
// other threads, the per-frame updates (lower priority first, equal
// priorities in the order scheduled), then the keyed callbacks (in the order
// scheduled). Whatever is scheduled during a frame first runs in the next
// frame. Entries may be unscheduled from inside any callback.
//
// A paused target's entries are set aside, off the lists a pass walks, so
// paused targets (those of covered scenes) cost a pass nothing; resumed,
// they take their places again (a resume during a pass: from the next one).
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;

    Scheduler() = default;
    ~Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One per-frame update per target (scheduling again changes nothing).
    // With `idle`, the update is skipped (keeping its place) in the frames
    // that find *idle true: for a target whose update would do nothing then.
    // The flag must live as long as the entry (the target's own field).
    void scheduleUpdate(const void* target, int priority, bool paused, const Callback& callback,
                        const bool* idle = nullptr);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // Calls callback(elapsed) every `interval` seconds (0: every frame), first
    // after `delay`, then `repeat` more times (REPEAT_FOREVER: until
    // unscheduled). A key is unique per target: scheduling it again replaces it.
    void schedule(const Callback& callback, const void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const Callback& callback, const void* target, float interval, bool paused,
                  const std::string& key);
    void unschedule(const std::string& key, const void* target);
    bool isScheduled(const std::string& key, const void* target) const;
    // Keyed callbacks and the update of the target (its paused state stays).
    void unscheduleAllForTarget(const void* target);
    // Unschedules everything of the target and forgets its paused state
    // (an object being destroyed calls this).
    void forgetTarget(const void* target);
    void unscheduleAll();

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Queues a function to run on the main thread at the start of the next
    // scheduler pass. Safe from any thread.
    void performFunctionInMainThread(std::function<void()> function);

    // Marks the start of a frame: what is scheduled from now on waits for the next one.
    void beginFrame() { ++_frame; }
    void update(float dt);
    std::uint64_t getFrame() const { return _frame; }

private:
    struct UpdateEntry {
        const void* target;
        int priority;
        Callback callback;
        bool paused;
        bool dead;
        std::uint64_t addedInFrame;
        std::uint64_t seq;
        const bool* idle;  // never null: entries without a flag point at a constant false
        // Paused, dead or idle: the flags or'ed for one branch instead of three.
        bool isSkipped() const { return (static_cast<unsigned>(paused) | static_cast<unsigned>(dead) | *idle) != 0; }
    };
    struct TimerEntry {
        const void* target;
        std::string key;
        Callback callback;
        float interval, delay;
        unsigned repeat;  // calls left after the next one
        bool useDelay;
        double elapsed;
        bool paused;
        bool dead;
        std::uint64_t addedInFrame;
        std::uint64_t seq;  // the order of scheduling, which the list keeps
    };
    struct TargetInfo {
        bool paused = false;
        int entries = 0;
    };
    void mergePending();
    // The parts of a pass that most frames skip, out of line.
    void runQueued();
    void runTimers(float dt);
    void dropDead();
    // Drops dead entries, handing their callbacks to `retired` for the caller
    // to destroy once the lists are consistent again.
    void compact(std::vector<Callback>& retired);
    void addRef(const void* target, bool paused);
    void dropRef(const void* target);
    // Moves paused entries from the walked lists to the set-aside ones.
    void park();
    // Puts the target's set-aside entries back in their places.
    void unpark(const void* target);
    void insertUpdate(UpdateEntry&& entry);
    void insertTimer(TimerEntry&& entry);

    std::vector<UpdateEntry> _updates;         // sorted by (priority, seq)
    std::vector<UpdateEntry> _pendingUpdates;  // added, not yet merged
    std::vector<TimerEntry> _timers;
    std::vector<TimerEntry> _pendingTimers;
    std::vector<UpdateEntry> _parkedUpdates;  // of paused targets, in no order
    std::vector<TimerEntry> _parkedTimers;
    bool _parkPending = false;  // a target was paused during a pass
    std::unordered_map<const void*, TargetInfo> _targets;
    std::uint64_t _frame = 0;
    std::uint64_t _nextSeq = 0;
    bool _updating = false;
    bool _hasDead = false;

    std::mutex _queueMutex;
    std::vector<std::function<void()>> _queued;
    // Set under the mutex when a function is queued: the pass takes the lock
    // only when there is something to run.
    std::atomic<bool> _hasQueued{false};
};

}  // namespace engine
