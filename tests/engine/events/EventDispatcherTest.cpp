// Event delivery: touch order and swallowing, hidden and paused nodes, fixed
// priorities, keys, custom events, and listeners changing during dispatch.
#include "tests/engine/EngineTestSupport.h"

#include "engine/app/Director.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Touch.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace engine;

namespace {

using Calls = std::vector<std::string>;

struct Stage : enginetest::Stage {
    EventDispatcher* dispatcher() { return driver.director()->getEventDispatcher(); }

    // A node with a touch listener that records its phases and claims when told.
    EventListenerTouchOneByOne* touchable(Node* node, const std::string& name, Calls* calls, bool claim = true,
                                          bool swallow = true) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The callbacks copy the name and the claim but hold only a pointer to the list, so the
        // list has to exist for as long as touches are sent.
        l->onTouchBegan = [=](Touch*, Event*) {
            calls->push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [=](Touch*, Event*) { calls->push_back(name + ":moved"); };
        l->onTouchEnded = [=](Touch*, Event*) { calls->push_back(name + ":ended"); };
        l->onTouchCancelled = [=](Touch*, Event*) { calls->push_back(name + ":cancelled"); };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
};

}  // namespace

TEST(EventDispatcherTest, TouchesGoTopmostFirstInReverseDrawOrder) {
    Stage stage;
    Calls calls;
    Node* back = stage.child(stage.scene, 0);
    Node* front = stage.child(stage.scene, 1);
    Node* backChildOnTop = stage.child(back, 5);   // drawn after its parent, before `front`
    Node* backChildBelow = stage.child(back, -1);  // drawn before its parent
    Node* sameZLater = stage.child(stage.scene, 1);  // equal z, added later: drawn after `front`
    // Every listener declines, so the touch passes on to all five. They are registered in an order
    // that differs from the expected one, so registration order cannot pass for draw order.
    for (auto [node, name] : std::vector<std::pair<Node*, std::string>>{
             {back, "back"}, {front, "front"}, {backChildOnTop, "backChildOnTop"}, {backChildBelow, "backChildBelow"},
             {sameZLater, "sameZLater"}})
        stage.touchable(node, name, &calls, /*claim=*/false);
    stage.driver.tap(Vec2(10, 10));
    // The draw walk is backChildBelow (-1), back, backChildOnTop (5), front (1), sameZLater (1).
    // The 5 counts only among the children of back, which is why front still lies above it.
    // Touches run through this list backwards.
    EXPECT_EQ(calls, (Calls{"sameZLater:began", "front:began", "backChildOnTop:began", "back:began", "backChildBelow:began"}));
}

TEST(EventDispatcherTest, GlobalZOrderComesBeforeTreeOrder) {
    Stage stage;
    Calls calls;
    Node* low = stage.child(stage.scene, 10);
    Node* high = stage.child(stage.scene, 0);
    // By local z-order low (10) would lie above high (0); the global z-order of 1 puts high first
    // all the same.
    high->setGlobalZOrder(1);
    stage.touchable(low, "low", &calls, false);
    stage.touchable(high, "high", &calls, false);
    stage.driver.tap(Vec2(1, 1));
    EXPECT_EQ(calls, (Calls{"high:began", "low:began"}));
}

TEST(EventDispatcherTest, TouchOrderMatchesTheReversedDrawWalkOnRandomTrees) {
    // Deep trees with mixed z-orders (negative ones drawn before their
    // parent), reorders, a few global z-orders and nodes outside the scene.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Stage stage;
        Calls calls;
        // The seed makes each tree repeatable, and a failure prints it, so a single bad tree can
        // be built again.
        std::srand(seed);
        std::vector<Node*> nodes{stage.scene};
        for (int i = 0; i < 60; ++i) {
            Node* parent = nodes[static_cast<std::size_t>(std::rand()) % nodes.size()];
            // The parent is drawn from all nodes made so far, which gives deep trees. The z-order
            // runs from -3 to 3, so with 60 nodes ties between siblings are likely.
            nodes.push_back(stage.child(parent, std::rand() % 7 - 3));
        }
        for (int i = 0; i < 5; ++i) {
            // The 1 + skips index 0, the scene itself: with 61 nodes the index runs from 1 to 60.
            Node* n = nodes[1 + static_cast<std::size_t>(std::rand()) % (nodes.size() - 1)];
            n->setLocalZOrder(std::rand() % 7 - 3);
        }
        for (int i = 0; i < 3; ++i)
            nodes[1 + static_cast<std::size_t>(std::rand()) % (nodes.size() - 1)]->setGlobalZOrder(
                static_cast<float>(std::rand() % 3 - 1));
        Node* outside = Node::create();  // not in the running scene: never asked
        RefPtr<Node> keepOutside(outside);
        // The outside node has no entry in expected, so a single call to this listener makes the
        // comparison below fail.
        stage.touchable(outside, "outside", &calls, false);
        std::vector<std::string> names(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // About a third of the nodes stay without a listener. Their name stays empty, and the
            // loop that builds expected uses that to pass over them.
            if (std::rand() % 3 == 0) continue;
            names[i] = "n" + std::to_string(i);
            stage.touchable(nodes[i], names[i], &calls, false);
            if (std::rand() % 5 == 0) stage.touchable(nodes[i], names[i] + "b", &calls, false);
        }
        std::vector<Node*> drawOrder;
        // The draw walk itself is the reference here: the dispatcher has to arrive at the same
        // order from its own side, only reversed.
        collectInDrawOrder(stage.scene, false, drawOrder);
        Calls expected;
        for (auto it = drawOrder.rbegin(); it != drawOrder.rend(); ++it) {
            auto found = std::find(nodes.begin(), nodes.end(), *it);
            const std::string& name = names[static_cast<std::size_t>(found - nodes.begin())];
            if (name.empty()) continue;
            expected.push_back(name + ":began");
        }
        stage.driver.tap(Vec2(1, 1));
        // Second listeners of a node follow the first one.
        Calls firsts;
        // A plain name is "n" and digits, so "b:began" can only come from a second listener. Those
        // are left out here and checked on their own below.
        for (const std::string& c : calls)
            if (c.find("b:began") == std::string::npos) firsts.push_back(c);
        EXPECT_EQ(firsts, expected) << "seed " << seed;
        // Written as i + 1 < size because size() - 1 would wrap around on an empty list.
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            if (calls[i + 1].find("b:began") != std::string::npos) {
                // The 6 is the length of ":began". For "n12:began" the cut leaves "n12", so the
                // next entry has to be "n12b:began": the second listener comes directly after the
                // first one of the same node.
                EXPECT_EQ(calls[i + 1], calls[i].substr(0, calls[i].size() - 6) + "b:began") << "seed " << seed;
            }
    }
}

TEST(EventDispatcherTest, AKeptTouchOrderFollowsASiblingMovedToTheEnd) {
    // Equal z-orders: the later arrival is on top. Re-setting the same z-order
    // makes a node the latest arrival, and that alone must change the order.
    Stage stage;
    Calls calls;
    Node* first = stage.child(stage.scene, 0);
    Node* second = stage.child(stage.scene, 0);
    // The listener sits on a child of first, not on first itself. The change below therefore
    // happens on an ancestor that has no listener, and the kept order has to notice it there.
    stage.touchable(stage.child(first), "first", &calls, false);
    stage.touchable(second, "second", &calls, false);
    stage.driver.tap(Vec2(1, 1));
    EXPECT_EQ(calls, (Calls{"second:began", "first:began"}));
    first->setLocalZOrder(0);
    calls.clear();
    stage.driver.tap(Vec2(1, 1));
    EXPECT_EQ(calls, (Calls{"first:began", "second:began"}));
}

TEST(EventDispatcherTest, AKeptTouchOrderFollowsEveryChangeOfTheTree) {
    // The order is worked out once and kept between touches; after each kind
    // of change it must still be the reversed draw walk (plus the fixed
    // priorities around it), and an unrelated change must not disturb it.
    enum Change { REORDER, SAME_Z_TO_THE_END, GLOBAL_Z, REPARENT, LEAVE_AND_RETURN, NEW_SIBLING, NEW_LISTENER, REMOVE_LISTENER,
                  FIXED_PRIORITY, HIDE, COUNT };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Stage stage;
        Calls calls;
        std::srand(seed);
        std::vector<Node*> nodes{stage.scene};
        for (int i = 0; i < 30; ++i) {
            Node* parent = nodes[static_cast<std::size_t>(std::rand()) % nodes.size()];
            // Only -1, 0 and 1, so that many siblings tie and their order depends on arrival.
            nodes.push_back(stage.child(parent, std::rand() % 3 - 1));
        }
        std::vector<std::string> names(nodes.size());
        std::vector<EventListenerTouchOneByOne*> listeners(nodes.size(), nullptr);
        // nodes, names and listeners share one index, and an empty name means that the node has no
        // listener. Whatever adds a node has to extend all three lists.
        auto listen = [&](std::size_t i) {
            names[i] = "n" + std::to_string(i);
            listeners[i] = stage.touchable(nodes[i], names[i], &calls, false);
        };
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (std::rand() % 2 == 0) listen(i);
        auto* early = EventListenerTouchOneByOne::create();
        early->onTouchBegan = [&calls](Touch*, Event*) {
            calls.push_back("early");
            return false;
        };
        stage.dispatcher()->addEventListenerWithFixedPriority(early, -1);
        auto* late = EventListenerTouchOneByOne::create();
        late->onTouchBegan = [&calls](Touch*, Event*) {
            calls.push_back("late");
            return false;
        };
        stage.dispatcher()->addEventListenerWithFixedPriority(late, -2);  // before `early` for now

        // Works the order out afresh from the tree and the priorities as they are now, without
        // using anything the dispatcher has kept. With early at -1 and late at 2 it gives early,
        // then the scene's listeners, then late. It has to be called after the change under test.
        auto expected = [&] {
            // Fixed priorities: lowest first, `early` first on a tie (added first);
            // below zero before the scene graph, above zero after it.
            std::vector<std::pair<int, std::string>> fixed{{early->getFixedPriority(), "early"},
                                                           {late->getFixedPriority(), "late"}};
            std::stable_sort(fixed.begin(), fixed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            Calls out, after;
            for (const auto& [priority, name] : fixed) (priority < 0 ? out : after).push_back(name);
            std::vector<Node*> drawOrder;
            collectInDrawOrder(stage.scene, false, drawOrder);
            // Stable by global z-order, highest first, over the reversed walk.
            std::vector<Node*> ranked(drawOrder.rbegin(), drawOrder.rend());
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](Node* a, Node* b) { return a->getGlobalZOrder() > b->getGlobalZOrder(); });
            for (Node* n : ranked) {
                auto found = std::find(nodes.begin(), nodes.end(), n);
                // The walk may meet nodes that the test did not put in its list; they have no
                // index and so no name to expect.
                if (found == nodes.end()) continue;
                std::size_t i = static_cast<std::size_t>(found - nodes.begin());
                // Visibility is asked for the whole chain of parents, so hiding one node removes
                // its entire subtree from the expected calls.
                if (names[i].empty() || !n->isVisibleInTree()) continue;
                out.push_back(names[i] + ":began");
            }
            out.insert(out.end(), after.begin(), after.end());
            return out;
        };
        // Climbs from n through its parents and also answers true when n is the root itself. The
        // reparenting step uses it to refuse hanging a node under itself or one of its
        // descendants, which would close a loop in the tree.
        auto inSubtree = [](Node* n, Node* root) {
            for (; n; n = n->getParent())
                if (n == root) return true;
            return false;
        };
        // Never gives 0, so the scene is never moved, hidden or given another z-order. The size is
        // read on each call, so nodes added on the way can be picked too.
        auto pick = [&] { return 1 + static_cast<std::size_t>(std::rand()) % (nodes.size() - 1); };

        // This first touch makes the dispatcher work out an order before anything changes; without
        // it the first change would not be tested against a kept order.
        stage.driver.tap(Vec2(1, 1));
        EXPECT_EQ(calls, expected()) << "seed " << seed << " before any change";
        for (int step = 0; step < 40; ++step) {
            const int change = std::rand() % COUNT;
            std::size_t i = pick();
            Node* n = nodes[i];
            switch (change) {
                case REORDER:
                    n->setLocalZOrder(std::rand() % 5 - 2);
                    break;
                case SAME_Z_TO_THE_END:  // drawn after the siblings of equal z-order now
                    n->setLocalZOrder(n->getLocalZOrder());
                    break;
                case GLOBAL_Z:
                    n->setGlobalZOrder(static_cast<float>(std::rand() % 3 - 1));
                    break;
                case REPARENT: {
                    Node* to = nodes[static_cast<std::size_t>(std::rand()) % nodes.size()];
                    if (inSubtree(to, n) || !n->getParent()) break;
                    // Removal gives up the parent's reference, so this holder keeps the node alive
                    // until addChild takes a new one. The listener has to survive the removal
                    // without cleanup, since names still holds the node and expected() asks for it
                    // again.
                    RefPtr<Node> keep(n);
                    n->removeFromParentAndCleanup(false);
                    to->addChild(n, std::rand() % 5 - 2);
                    break;
                }
                case LEAVE_AND_RETURN: {
                    Node* parent = n->getParent();
                    if (!parent) break;
                    RefPtr<Node> keep(n);
                    n->removeFromParentAndCleanup(false);
                    calls.clear();
                    stage.driver.tap(Vec2(1, 1));  // asked while away: not in the scene
                    // The walk starts at the scene, so expected() leaves out the absent node
                    // together with everything below it.
                    EXPECT_EQ(calls, expected()) << "seed " << seed << " step " << step << " while away";
                    parent->addChild(n, n->getLocalZOrder());
                    break;
                }
                case NEW_SIBLING:
                    // The new node becomes a child of n and has no listener yet, so the order of
                    // calls must stay as it was. The two empty entries keep the lists aligned, and
                    // a later step can pick this node like any other.
                    nodes.push_back(stage.child(n, std::rand() % 5 - 2));
                    names.emplace_back();
                    listeners.push_back(nullptr);
                    break;
                case NEW_LISTENER:
                    // At most one listener per node, so that a name stands for exactly one
                    // expected call.
                    if (!listeners[i]) listen(i);
                    break;
                case REMOVE_LISTENER:
                    if (listeners[i]) {
                        // Clearing the name takes the node out of expected(), and the null pointer
                        // lets a later step register a new listener on it.
                        stage.dispatcher()->removeEventListener(listeners[i]);
                        listeners[i] = nullptr;
                        names[i].clear();
                    }
                    break;
                case FIXED_PRIORITY: {
                    // There is no 0, because that priority belongs to the scene graph and is
                    // refused. Both listeners draw from the same five values, so they can tie and
                    // can cross from one side of the scene to the other.
                    static const int priorities[] = {-3, -2, -1, 1, 2};
                    EventListener* which = std::rand() % 2 ? late : early;
                    stage.dispatcher()->setPriority(which, priorities[std::rand() % 5]);
                    break;
                }
                case HIDE:
                    // Toggles only the node's own flag. A node shown again under a hidden parent
                    // still gets no touch, which expected() takes into account.
                    n->setVisible(!n->isVisible());
                    break;
            }
            calls.clear();
            stage.driver.tap(Vec2(1, 1));
            EXPECT_EQ(calls, expected()) << "seed " << seed << " step " << step << " change " << change;
        }
    }
}

TEST(EventDispatcherTest, AClaimedSwallowedTouchStopsThere) {
    struct Case {
        bool topClaims, topSwallows;
        Calls expected;
    };
    // Swallowing counts only together with a claim. In the last row top is set to swallow but
    // declines, so bottom gets the touch and top hears no end. In the middle row both claim, and
    // the end reaches them in the same order as the beginning.
    const Case cases[] = {
        {true, true, {"top:began", "top:ended"}},
        {true, false, {"top:began", "bottom:began", "top:ended", "bottom:ended"}},
        {false, true, {"top:began", "bottom:began", "bottom:ended"}},
    };
    for (const Case& c : cases) {
        Stage stage;
        Calls calls;
        Node* bottom = stage.child(stage.scene, 0);
        Node* top = stage.child(stage.scene, 1);
        stage.touchable(bottom, "bottom", &calls, true, true);
        stage.touchable(top, "top", &calls, c.topClaims, c.topSwallows);
        stage.driver.tap(Vec2(5, 5));
        EXPECT_EQ(calls, c.expected) << "claims " << c.topClaims << " swallows " << c.topSwallows;
    }
}

TEST(EventDispatcherTest, OnlyClaimingListenersSeeMovesAndEnds) {
    Stage stage;
    Calls calls;
    stage.touchable(stage.child(stage.scene, 0), "claims", &calls, true, false);
    stage.touchable(stage.child(stage.scene, 1), "declines", &calls, false, false);
    stage.driver.touchDown(Vec2(1, 1));
    stage.driver.touchMove(Vec2(2, 2));
    stage.driver.touchUp(Vec2(3, 3));
    // The declining listener lies on top and is asked first. Its false answer shuts it out of the
    // rest of this touch, so the move and the end go to the other one alone.
    EXPECT_EQ(calls, (Calls{"declines:began", "claims:began", "claims:moved", "claims:ended"}));
}

TEST(EventDispatcherTest, HiddenOrPausedNodesGetNoTouches) {
    Stage stage;
    Calls calls;
    Node* hiddenParent = stage.child(stage.scene, 3);
    Node* hiddenChild = stage.child(hiddenParent);
    Node* paused = stage.child(stage.scene, 2);
    Node* notInTree = Node::create();
    Node* plain = stage.child(stage.scene, 1);
    stage.touchable(hiddenChild, "hiddenChild", &calls, false);
    stage.touchable(paused, "paused", &calls, false);
    stage.touchable(notInTree, "notInTree", &calls, false);
    stage.touchable(plain, "plain", &calls, false);
    // The listener belongs to the child while the parent is hidden, so this checks that a hidden
    // ancestor is enough to keep touches away. The pause below acts on the listening node itself.
    hiddenParent->setVisible(false);
    paused->pause();
    stage.driver.tap(Vec2(1, 1));
    EXPECT_EQ(calls, (Calls{"plain:began"}));

    calls.clear();
    hiddenParent->setVisible(true);
    paused->resume();
    stage.driver.tap(Vec2(1, 1));
    // Both nodes are back at their old places, by the z-orders 3, 2 and 1. The node without a
    // parent is still not asked, since neither showing nor resuming puts it into the scene.
    EXPECT_EQ(calls, (Calls{"hiddenChild:began", "paused:began", "plain:began"}));
}

// Pausing skips nodes known to have no listener: a node that gets its first
// listener after such a look is paused and resumed all the same.
TEST(EventDispatcherTest, NodesListenedToAfterAPauseArePausedToo) {
    Stage stage;
    Calls calls;
    Node* first = stage.child(stage.scene);
    stage.touchable(first, "first", &calls, false, false);
    first->pause();
    first->resume();
    std::vector<Node*> later;
    for (int i = 0; i < 40; ++i) {
        later.push_back(stage.child(stage.scene));
        stage.touchable(later.back(), "later", &calls, false, false);
        // Each node is paused directly after it got its first listener, when an earlier look could
        // still have it down as having none.
        later.back()->pause();
    }
    stage.driver.tap(Vec2(1, 1));
    EXPECT_EQ(calls, (Calls{"first:began"}));

    calls.clear();
    for (Node* n : later) n->resume();
    stage.driver.tap(Vec2(1, 1));
    // All forty share one name, so the calls are counted and not compared in order. None of the
    // listeners claims or swallows, so one tap can reach them all.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "later:began"), 40);
}

TEST(EventDispatcherTest, FixedPrioritiesGoAroundTheSceneGraph) {
    Stage stage;
    Calls calls;
    auto fixed = [&](int priority, const std::string& name) {
        auto* l = EventListenerTouchOneByOne::create();
        // The name is copied because the parameter is gone once the helper returns; the list lives
        // in the test and is taken by reference.
        l->onTouchBegan = [&calls, name](Touch*, Event*) {
            calls.push_back(name);
            return false;
        };
        stage.dispatcher()->addEventListenerWithFixedPriority(l, priority);
    };
    fixed(5, "plus5");
    fixed(-1, "minus1a");
    fixed(1, "plus1");
    fixed(-10, "minus10");
    fixed(-1, "minus1b");
    stage.touchable(stage.child(stage.scene), "graph", &calls, false);
    fixed(0, "zero");  // refused
    stage.driver.tap(Vec2(0, 0));
    // The two listeners at -1 keep the order in which they were added, although plus1 was added
    // between them. The scene's listener stands where 0 would be, and the refused one does not
    // appear at all.
    EXPECT_EQ(calls, (Calls{"minus10", "minus1a", "minus1b", "graph:began", "plus1", "plus5"}));
    EXPECT_TRUE(stage.driver.hasLog("priority 0 belongs to scene-graph listeners"));
}

TEST(EventDispatcherTest, ListenersRemovedDuringDispatchAreNotCalledAndAddedOnesWait) {
    Stage stage;
    Calls calls;
    Node* lower = stage.child(stage.scene, 0);
    Node* upper = stage.child(stage.scene, 1);
    EventListenerTouchOneByOne* lowerListener = stage.touchable(lower, "lower", &calls, false);
    auto* upperListener = EventListenerTouchOneByOne::create();
    // Runs while lower is still waiting for its turn with the same touch. It takes that listener
    // out and puts a new one in, so the list changes under the dispatcher's own loop.
    upperListener->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("upper");
        stage.dispatcher()->removeEventListener(lowerListener);
        stage.touchable(stage.scene, "added", &calls, false);
        return false;
    };
    stage.dispatcher()->addEventListenerWithSceneGraphPriority(upperListener, upper);
    stage.driver.tap(Vec2(0, 0));
    EXPECT_EQ(calls, (Calls{"upper"}));
    calls.clear();
    // Without this the second tap would run the callback again and register yet another "added"
    // listener.
    stage.dispatcher()->removeEventListener(upperListener);
    stage.driver.tap(Vec2(0, 0));
    EXPECT_EQ(calls, (Calls{"added:began"}));
}

TEST(EventDispatcherTest, AListenerMayRemoveItselfAndItsNodeWhileCalled) {
    Stage stage;
    Calls calls;
    Node* n = stage.child(stage.scene);
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("began");
        // The node leaves the scene before the callback returns its claim, so the dispatcher gets
        // a claim from a listener whose node has just been taken away, and the end of the same tap
        // is still to come.
        n->removeFromParent();
        return true;
    };
    stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    stage.driver.tap(Vec2(0, 0));
    stage.driver.step();  // the node goes with the autorelease pool
    // A listener that outlived its node would push a second "began" here.
    stage.driver.tap(Vec2(0, 0));
    EXPECT_EQ(calls, (Calls{"began"}));
}

// The end of a touch goes straight to the one listener holding it; that
// listener may still take its node (and so itself) away while it is called.
TEST(EventDispatcherTest, AListenerMayRemoveItsNodeWhenItsTouchEnds) {
    Stage stage;
    Calls calls;
    Node* n = stage.child(stage.scene);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [&](Touch*, Event*) { return true; };
    const std::string name = "the node's listener";
    // The captured name lives inside the callback. Removing the node takes the listener's
    // registration with it, so the listener has to be kept alive until this call returns, or the
    // line after the removal would read freed memory.
    l->onTouchEnded = [&calls, n, name](Touch*, Event*) {
        n->removeFromParent();
        calls.push_back(name + ":ended");  // its own state, after the node went
    };
    stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
    stage.driver.step();  // the scene is the node's only owner now
    // Sent as separate steps so that the removal happens at the end of the touch, after the claim
    // has been recorded.
    stage.driver.touchDown(Vec2(0, 0));
    stage.driver.touchUp(Vec2(0, 0));
    stage.driver.step();
    stage.driver.tap(Vec2(0, 0));
    EXPECT_EQ(calls, (Calls{"the node's listener:ended"}));
}

TEST(EventDispatcherTest, EveryKeyListenerGetsEveryKeyRelease) {
    Stage stage;
    std::vector<std::pair<std::string, int>> got;
    auto keyed = [&](Node* node, const std::string& name) {
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [&got, name](KeyCode key, Event*) { got.emplace_back(name, static_cast<int>(key)); };
        stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    };
    Node* a = stage.child(stage.scene, 0);
    Node* b = stage.child(stage.scene, 1);
    keyed(a, "a");
    keyed(b, "b");
    b->setVisible(false);  // keys reach hidden nodes too
    stage.driver.releaseKey(KeyCode::KEY_BACK);
    stage.driver.releaseKey(KeyCode::KEY_BACKSPACE);
    // Both listeners hear each key, the topmost node first: b (z-order 1) before a (z-order 0).
    // Back arrives as 6, the same number as escape, so a listener cannot tell these two apart;
    // backspace is 7.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"b", 6}, {"a", 6}, {"b", 7}, {"a", 7}}));
    EXPECT_EQ(static_cast<int>(KeyCode::KEY_ESCAPE), 6);
}

TEST(EventDispatcherTest, LayerKeyboardAndTouchSwitchesForwardToVirtuals) {
    // Records what reaches the overrides. The start value (-1, -1) is a place where no tap in this
    // test lands, so an override that was not called would show.
    class Screen : public Layer {
    public:
        ZK_CREATE_FUNC(Screen)
        void onKeyReleased(KeyCode key, Event*) override { keys.push_back(static_cast<int>(key)); }
        bool onTouchBegan(Touch* t, Event*) override {
            touched = t->getLocation();
            return true;
        }
        std::vector<int> keys;
        Vec2 touched{-1, -1};
    };
    Stage stage;
    Screen* screen = Screen::create();
    stage.scene->addChild(screen);
    screen->setKeyboardEnabled(true);
    screen->setTouchEnabled(true);
    stage.driver.releaseKey(KeyCode::KEY_BACK);
    stage.driver.tap(Vec2(100, 900));
    EXPECT_EQ(screen->keys, (std::vector<int>{6}));
    EXPECT_EQ(screen->touched, Vec2(100, 900));
    // With both switches off, the key and the tap at (5, 5) must leave the recorded values as they
    // were: one key, and the touch at (100, 900).
    screen->setKeyboardEnabled(false);
    screen->setTouchEnabled(false);
    stage.driver.releaseKey(KeyCode::KEY_BACK);
    stage.driver.tap(Vec2(5, 5));
    EXPECT_EQ(screen->keys.size(), 1u);
    EXPECT_EQ(screen->touched, Vec2(100, 900));
}

TEST(EventDispatcherTest, CustomEventsCarryTheirDataAndCanBeRemovedByName) {
    Stage stage;
    std::vector<int> got;
    int rank = 3;
    // The data travels as an untyped pointer, so the sender and the listeners have to agree that
    // it points to an int, and rank has to live until the dispatch returns.
    EventListenerCustom* first =
        stage.dispatcher()->addCustomEventListener("new_rank", [&](EventCustom* e) { got.push_back(*static_cast<int*>(e->getUserData())); });
    stage.dispatcher()->addCustomEventListener("new_rank", [&](EventCustom* e) {
        got.push_back(100 + *static_cast<int*>(e->getUserData()));
        stage.dispatcher()->removeEventListener(first);
    });
    stage.dispatcher()->addCustomEventListener("other", [&](EventCustom*) { got.push_back(-1); });
    stage.dispatcher()->dispatchCustomEvent("new_rank", &rank);
    stage.dispatcher()->dispatchCustomEvent("new_rank", &rank);
    // The first event gives 3 and then 103, after which the second listener removes the first; the
    // next event therefore gives 103 alone.
    EXPECT_EQ(got, (std::vector<int>{3, 103, 103}));
    stage.dispatcher()->removeCustomEventListeners("new_rank");
    stage.dispatcher()->dispatchCustomEvent("new_rank", &rank);
    stage.dispatcher()->dispatchCustomEvent("other");
    // Removal by name leaves "other" alone: the third "new_rank" adds nothing, and only -1 is new.
    EXPECT_EQ(got, (std::vector<int>{3, 103, 103, -1}));
}

TEST(EventDispatcherTest, AListenerRemovingItselfStopsAfterOneEvent) {
    Stage stage;
    int calls = 0;
    EventListenerCustom* once = nullptr;
    // The pointer is captured by reference because it is assigned only after this call returns; a
    // copy would hold the null it has now.
    once = stage.dispatcher()->addCustomEventListener("SCORES_UPLOADED_EVENT", [&](EventCustom*) {
        ++calls;
        stage.dispatcher()->removeEventListener(once);
    });
    for (int i = 0; i < 3; ++i) stage.dispatcher()->dispatchCustomEvent("SCORES_UPLOADED_EVENT");
    EXPECT_EQ(calls, 1);
}

TEST(EventDispatcherTest, ListenersOfADestroyedNodeAreRemoved) {
    Stage stage;
    // The stage may have listeners of its own, so the test compares with this count and not with
    // zero.
    std::size_t before = stage.dispatcher()->getListenerCount();
    {
        // The inner pool is the node's only owner, so the end of the block destroys the node, and
        // its listener has to leave the dispatcher with it.
        AutoreleasePool pool;
        Node* n = Node::create();
        auto* l = EventListenerKeyboard::create();
        l->onKeyReleased = [](KeyCode, Event*) {};
        stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, n);
        EXPECT_EQ(stage.dispatcher()->getListenerCount(), before + 1);
    }
    EXPECT_EQ(stage.dispatcher()->getListenerCount(), before);
}

// Moves and ends find the listener holding their touch directly when it is
// the only one: these are the cases where that must not change who hears what.
TEST(EventDispatcherTest, MovesAndEndsReachExactlyTheListenersHoldingTheirTouch) {
    {
        // Two fingers, each held by its own listener.
        Stage stage;
        Calls calls;
        stage.touchable(stage.child(stage.scene, 0), "a", &calls);
        EventListenerTouchOneByOne* b = stage.touchable(stage.child(stage.scene, 1), "b", &calls);
        stage.driver.touchDown(Vec2(1, 1), 0);  // b is on top and swallows
        // Switched off only while the second finger comes down, so that this touch gets past b to
        // a. Its hold on finger 0 has to survive the gap, as the later "b:ended" shows.
        b->setEnabled(false);
        stage.driver.touchDown(Vec2(1, 1), 1);  // goes to a
        b->setEnabled(true);
        stage.driver.touchMove(Vec2(2, 2), 1);
        stage.driver.touchUp(Vec2(2, 2), 0);
        stage.driver.touchUp(Vec2(2, 2), 1);
        // The move belongs to finger 1 and so goes to a alone. Each end reaches only the listener
        // that claimed that finger, in the order the fingers were lifted.
        EXPECT_EQ(calls, (Calls{"b:began", "a:began", "a:moved", "b:ended", "a:ended"}));
    }
    {
        // Taken away and registered again while holding a touch: the next
        // touch with that id, which it declines, is not its own (events sent
        // straight to the dispatcher, which sees no cancel in between).
        Stage stage;
        Calls calls;
        bool claim = true;
        Node* node = stage.child(stage.scene);
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&](Touch*, Event*) {
            calls.push_back("began");
            return claim;
        };
        l->onTouchEnded = [&](Touch*, Event*) { calls.push_back("ended"); };
        stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        Touch finger;
        finger.setTouchInfo(0, Vec2(1, 1), Vec2(1, 1), true);
        auto send = [&](EventTouch::EventCode code) {
            EventTouch event(code, &finger);
            stage.dispatcher()->dispatchEvent(&event);
        };
        send(EventTouch::EventCode::BEGAN);
        // The dispatcher may hold the last reference, so the test takes its own before the removal
        // and gives it back once the listener is registered again.
        l->retain();
        stage.dispatcher()->removeEventListener(l);
        stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        l->release();
        // The second touch uses the same id 0 but is declined. If the old claim still counted, its
        // end would add an "ended" to the list.
        claim = false;
        send(EventTouch::EventCode::BEGAN);
        send(EventTouch::EventCode::ENDED);
        EXPECT_EQ(calls, (Calls{"began", "began"}));
        // Kept while away, the claim still ends the touch it was made for.
        calls.clear();
        claim = true;
        stage.driver.touchDown(Vec2(1, 1), 3);
        l->retain();
        stage.dispatcher()->removeEventListener(l);
        stage.dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        l->release();
        stage.driver.touchUp(Vec2(1, 1), 3);
        // Here no new touch began in between, so the claim on id 3 is still the valid one and the
        // end is delivered.
        EXPECT_EQ(calls, (Calls{"began", "ended"}));
    }
    {
        // Paused while holding the touch: its end is not heard, then or later.
        Stage stage;
        Calls calls;
        Node* node = stage.child(stage.scene);
        stage.touchable(node, "held", &calls);
        stage.driver.touchDown(Vec2(1, 1));
        node->pause();
        stage.driver.touchMove(Vec2(2, 2));
        stage.driver.touchUp(Vec2(2, 2));
        node->resume();
        stage.driver.touchDown(Vec2(1, 1));
        stage.driver.touchUp(Vec2(1, 1));
        // The single "held:ended" belongs to the second touch. The first one's move and end fell
        // into the pause and are not made up for after resume, and its old claim does not get in
        // the way of the new touch.
        EXPECT_EQ(calls, (Calls{"held:began", "held:began", "held:ended"}));
    }
}
