// Owning holders, the creation helper and the singleton helper.
#include "engine/base/Create.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Singleton.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace {

// Each destruction adds one to a counter that belongs to the test, so the result can still be read
// once the object is gone. The counter has to outlive the object.
struct Counted : engine::Ref {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(RefPtrTest, HoldsOneReferenceThroughCopiesMovesAndResets) {
    int deaths = 0;
    auto* object = new Counted(&deaths);  // the test's own reference
    {
        engine::RefPtr<Counted> a(object);
        EXPECT_EQ(object->getReferenceCount(), 2u);
        engine::RefPtr<Counted> b = a;
        EXPECT_EQ(object->getReferenceCount(), 3u);
        // The move hands b's reference to c, so the count stays at 3: the test's own, a and c.
        engine::RefPtr<Counted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(object->getReferenceCount(), 3u);
        c = c.get();  // self-assignment keeps the object alive
        EXPECT_EQ(object->getReferenceCount(), 3u);
        c.reset();
        EXPECT_EQ(object->getReferenceCount(), 2u);
    }
    // Leaving the block destroyed a, which gave its reference back. The move had emptied b and the
    // reset had emptied c, so neither gives anything back.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(deaths, 0);
    object->release();
    EXPECT_EQ(deaths, 1);
}

// A destructor run by reset sees the holder already cleared, so it cannot
// reach the object that is going away through it.
TEST(RefPtrTest, TheHolderIsClearedBeforeTheOldObjectGoes) {
    struct Watcher : engine::Ref {
        engine::RefPtr<Watcher>* holder = nullptr;
        bool sawCleared = false;
        // The verdict goes out through result, because sawCleared dies with the object. Both
        // pointers must be set before the last reference goes.
        ~Watcher() override { sawCleared = holder->get() == nullptr; *result = sawCleared; }
        bool* result = nullptr;
    };
    bool cleared = false;
    engine::RefPtr<Watcher> holder;
    auto* w = new Watcher();
    w->holder = &holder;
    w->result = &cleared;
    holder = w;
    // From here on the holder is the only owner, so the reset below runs the destructor.
    w->release();
    holder.reset();
    EXPECT_TRUE(cleared);
}

TEST(RefMapTest, InsertReplaceEraseAndClearBalanceTheCounts) {
    int deaths = 0;
    engine::RefMap<std::string, Counted> map;
    auto* first = new Counted(&deaths);
    auto* second = new Counted(&deaths);
    map.insert("a", first);
    map.insert("b", second);
    first->release();
    second->release();
    EXPECT_EQ(map.at("a"), first);
    EXPECT_EQ(map.at("missing"), nullptr);
    // The second object is now held twice, under "a" and under "b", so it takes two removals to
    // destroy it.
    map.insert("a", second);  // replaces and releases the first
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(map.erase("a"));
    EXPECT_FALSE(map.erase("a"));
    EXPECT_EQ(deaths, 1);  // still held under "b"
    map.insert("b", nullptr);  // a null value erases
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(map.empty());
}

struct Made : engine::Node {
    // Gives null when initWith returns false, otherwise an object that already belongs to the
    // current autorelease pool.
    static Made* create(int value, bool succeed) { return engine::create(new Made(), &Made::initWith, value, succeed); }
    bool initWith(int v, bool succeed) {
        value = v;
        return succeed;
    }
    int value = 0;
};

TEST(CreateTest, AnInitialiserThatFailsGivesNullAndOneThatSucceedsAnAutoreleasedObject) {
    engine::AutoreleasePool pool;
    EXPECT_EQ(Made::create(1, false), nullptr);
    Made* made = Made::create(7, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 7);
    EXPECT_TRUE(pool.contains(made));
}

struct Service : engine::Singleton<Service> {
    // Lets the base class reach the private constructor.
    friend class engine::Singleton<Service>;
    // Shared by all instances, so it counts constructions across destroyInstance, while setUp
    // starts at 0 in each instance.
    static inline int made = 0;
    int setUp = 0;
    void onSingletonCreated() { ++setUp; }

private:
    Service() { ++made; }
};

TEST(SingletonTest, MadeOnceOnFirstUseAndAgainAfterDestroy) {
    EXPECT_FALSE(Service::hasInstance());
    Service* first = Service::getInstance();
    EXPECT_EQ(Service::getInstance(), first);
    EXPECT_EQ(Service::made, 1);
    EXPECT_EQ(first->setUp, 1);
    Service::destroyInstance();
    EXPECT_FALSE(Service::hasInstance());
    Service::getInstance();
    EXPECT_EQ(Service::made, 2);
    Service::destroyInstance();
}

}  // namespace
