#pragma once
// Steps every running action once per frame, target by target in the order
// targets first got an action, and each target's actions in the order they
// were started. Actions started during a frame wait for the next frame.
// An action may stop itself, its target's actions or remove its target from
// the tree while it steps, and releasing an action may destroy a node (a
// lambda held the last reference): the lists stay whole until the walk ends.
// A paused target is set aside with its actions, off the list a frame walks,
// so paused targets (those of covered scenes) cost a frame nothing; resumed,
// it steps again from the next frame on, after the targets listed meanwhile.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Action;
class ActionInterval;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains the action and starts it on the target at once (startWithTarget);
    // its first step comes in the next frame. Targets are not retained: a
    // node removes its actions when it is cleaned up or destroyed.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    // Stops (Action::stop) and releases the target's actions.
    void removeAllActionsFromTarget(Node* target);
    // Releases the target's actions without stopping them and forgets the
    // target (a node being destroyed calls this).
    void forgetTarget(const Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // The director's promise that no frame will be drawn (Director::
    // setFramesUnseen). Then an action whose coming steps only move or fade
    // its target between two of its own events (a fade, a jump, a curve, a
    // wait, inside sequences and spawns) is not stepped until the next event,
    // as long as the frames keep their length: every read or change of the
    // target's position, opacity or transform, a pause, a stop, a nested
    // update or a frame of another length first brings it up to the frame,
    // so everything read is what stepping every frame gives. Off: every
    // action steps every frame.
    void setFramesUnseen(bool unseen);
    // Brings the target's skipping actions up to the frame (Node calls it).
    void wakeTarget(const Node* target);

    // Marks the start of a frame: actions added from now on wait for the next one.
    void beginFrame() { ++_frame; }
    // Steps the actions that were added before this frame began.
    void update(float dt);

private:
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    struct Entry {
        Action* action;  // retained; null once removed
        std::uint64_t addedInFrame;
        std::size_t slot;  // its place in _steps, or kNoSlot
    };
    struct Element {
        Node* target = nullptr;
        std::vector<Entry> actions;
        bool paused = false;
        bool idle = false;  // paused or without target: steps nothing
        bool hasHoles = false;
        // In _elements (stepped). A target whose actions all ended keeps its
        // element, off the list, until it gets actions again or goes away.
        bool listed = true;
        // Paused and set aside, off the list, with its actions (if any).
        bool parked = false;
        bool dirty = false;  // in _dirty
        std::size_t position = 0;  // in _elements, while listed
    };
    // Marks a walk over the lists: releasing an action may destroy a node
    // (its lambda held the last reference), whose destructor calls back in;
    // the lists are compacted only once the outermost walk is over.
    struct Walk {
        explicit Walk(ActionManager* m) : manager(m) { ++manager->_walking; }
        ~Walk() {
            if (--manager->_walking == 0 && !manager->_dirty.empty()) manager->compact();
        }
        ActionManager* manager;
    };
    // The target's element if it is on the list or set aside, else null.
    Element* find(const Node* target) const;
    // Puts a set-aside element back on the list (at the end).
    void relist(Element* element);
    // The target's element, put on the list (at the end) when it was not.
    Element* attach(Node* target, bool paused);
    Element* newElement();
    void recycle(Element* element);
    void removeAt(Element* element, std::size_t index);
    // Drops the manager's reference to an action; for the action stepping
    // right now the release waits until its step has returned.
    void releaseHeld(Action* action);
    // Compacts the elements in _dirty (once no walk is under way).
    void compact();
    void markDirty(Element* e) {
        if (e->dirty) return;
        e->dirty = true;
        _dirty.push_back(e);
    }
    // One action of the flat list update() walks: the actions of the listed
    // elements, in stepping order (paused ones too; the walk skips them).
    // Removing an action empties its place; compacting the elements keeps
    // the places (the list keeps the order, only with holes), so the list is
    // rebuilt only when an action it lacks is due to step.
    struct Step {
        Action* action;  // null once removed
        Element* element;
        std::size_t index;  // in element->actions when listed; compacting may move it
    };
    // Lists the actions added before this frame.
    void rebuildSteps(std::uint64_t frame);
    // The step's action's index in its element's actions.
    std::size_t indexOf(const Step& step) const;
    // The walk of a nested update() (from inside a step), over the elements.
    void updateNested(float dt);
    bool stepHeld(Action* action, float dt);
    // Empties the action's place in _steps, if it has one.
    void unslot(const Entry& entry) {
        if (entry.slot < _steps.size() && _steps[entry.slot].action == entry.action) _steps[entry.slot].action = nullptr;
    }

    std::vector<Element*> _elements;  // in order of first use; null: a place left empty
    std::size_t _vacant = 0;          // null places in _elements
    // Targets' elements by target: open addressing with linear probing, so
    // a node's first action or pause allocates nothing and a lookup is a
    // probe or two.
    class TargetTable {
    public:
        TargetTable() = default;
        TargetTable(const TargetTable&) = delete;
        TargetTable& operator=(const TargetTable&) = delete;
        Element* find(const Node* target) const {
            if (_size == 0) return nullptr;
            for (std::size_t i = home(target);; i = (i + 1) & _mask) {
                const Slot& slot = _slots[i];
                if (slot.target == target) return slot.element;
                if (!slot.target) return nullptr;
            }
        }
        // The target's place: its element, or null when it was just added.
        Element*& findOrAdd(const Node* target);
        // Takes the target out; its element, or null when it was not there.
        Element* remove(const Node* target);
        template <class F>
        void forEach(F&& f) const {
            for (const Slot& slot : _slots)
                if (slot.target) f(slot.element);
        }

    private:
        struct Slot {
            const Node* target = nullptr;
            Element* element = nullptr;
        };
        std::size_t home(const Node* target) const {
            return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(target) >> 4) * 0x9E3779B97F4A7C15ull >>
                                            _shift) &
                   _mask;
        }
        void grow();
        std::vector<Slot> _slots;
        std::size_t _size = 0;
        std::size_t _mask = 0;
        unsigned _shift = 0;
    };
    TargetTable _byTarget;  // listed and unlisted elements of live targets
    std::vector<Element*> _spare;                         // elements to reuse
    std::vector<Step> _steps;  // rebuilt before a walk when stale, never during one
    // The frame of the oldest action not on the list (none: the largest value):
    // from that frame on, the list lacks one that steps.
    std::uint64_t _missingFrom = UINT64_MAX;
    std::uint64_t _frame = 0;
    int _walking = 0;  // walks in progress (see Walk)
    std::vector<Element*> _dirty;  // listed elements with holes, or left without target or work
    // Skipping steps (see setFramesUnseen).
    bool _framesUnseen = false;
    float _sleepDt = 0;        // the frame length every skipping action assumes
    float _gridDt = 0;         // the last frame length checked for exact sums
    std::uint32_t _lastSleep = 0;  // the length of the last skip of any action
    bool _gridDtExact = false;
    std::size_t _asleep = 0;   // actions skipping or owing steps
    // After a real step: how many coming steps the action may skip.
    [[gnu::noinline]] void trySleep(Action* action, float dt);
    static bool mayBeQuiet(const Action* action);
    static ActionInterval* clockOf(Action* action);
    // Adds the skipped steps' time; with apply, also their updates (a step of
    // no time); with end, the action steps every frame again.
    void wake(Action* action, bool apply, bool end);
    void wakeAll();
    // The action leaves with its target (destroyed): its skipped steps are dropped.
    void dropSleep(Action* action);
    static bool quietAt(const Action* action, double elapsed);
    // The action update() is stepping and the releases that wait for its
    // step to end: they keep it alive without a retain per step.
    Action* _stepping = nullptr;
    int _steppingReleases = 0;
};

}  // namespace engine
