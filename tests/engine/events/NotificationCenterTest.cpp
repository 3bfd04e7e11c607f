// Named notifications.
#include "engine/events/NotificationCenter.h"
#include "engine/scene/Node.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(NotificationCenterTest, PostsReachMatchingObserversInOrder) {
    TestDriver driver;
    NotificationCenter* nc = NotificationCenter::getInstance();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* sender = Node::create();
    Node* stranger = Node::create();
    std::vector<std::string> calls;
    nc->addObserver(a, [&](Ref*) { calls.push_back("a"); }, "go");
    // This observer names a sender, so it is skipped when another node posts "go". The callback
    // compares its argument with that sender to show what was passed on.
    nc->addObserver(b, [&](Ref* s) { calls.push_back(s == sender ? "b-from-sender" : "b"); }, "go", sender);
    nc->addObserver(a, [&](Ref*) { calls.push_back("a-again"); }, "go");  // same target and name: ignored
    nc->addObserver(a, [&](Ref*) { calls.push_back("other"); }, "other");
    nc->postNotification("go", sender);
    nc->postNotification("go", stranger);
    nc->postNotification("go");
    // The first post gives "a" and "b-from-sender", the second only "a" since stranger is not b's
    // sender, and the third "a" and "b": a post without a sender also reaches an observer bound to
    // one.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b-from-sender", "a", "a", "b"}));
}

TEST(NotificationCenterTest, ObserversMayRemoveThemselvesWhilePosted) {
    TestDriver driver;
    NotificationCenter* nc = NotificationCenter::getInstance();
    Node* a = Node::create();
    Node* b = Node::create();
    int aCalls = 0, bCalls = 0;
    nc->addObserver(a, [&](Ref*) {
        ++aCalls;
        nc->removeObserver(a, "n");
        // b registered after a, so its turn in the running post is still to come; removal must
        // take effect at once for bCalls to stay 0.
        nc->removeAllObservers(b);
    }, "n");
    nc->addObserver(b, [&](Ref*) { ++bCalls; }, "n");
    nc->postNotification("n");
    nc->postNotification("n");
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    EXPECT_FALSE(nc->hasObserver(a, "n"));
}
