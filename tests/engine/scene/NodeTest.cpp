// The node tree: ordering, geometry, look and the enter/exit lifecycle.
#include "tests/engine/EngineTestSupport.h"

#include "engine/events/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/TestDriver.h"

#include "engine/base/RefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

using namespace engine;
using enginetest::Journal;
using enginetest::RecordingLayer;

namespace {

// Lists the children's tags in the order getChildren gives them, so a test can compare a whole
// drawing order in one expectation.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (const Node* child : parent->getChildren()) tags.push_back(child->getTag());
    return tags;
}

// Makes a parentless node with a tag and a size, where the Vec2 holds width and height. The
// default of 100 by 50 has unequal sides, so mixing up the axes shows in the bounding box results.
Node* childWith(int tag, Vec2 size = {100, 50}) {
    Node* n = Node::create();
    n->setTag(tag);
    n->setContentSize(Size(size.x, size.y));
    return n;
}

}  // namespace

TEST(NodeTest, EqualZOrdersKeepTheOrderOfAdding) {
    TestDriver driver;
    struct Case {
        std::vector<std::pair<int, int>> adds;  // (tag, z)
        std::vector<int> expected;
    };
    // Children are sorted by z, and ties keep the order of adding. In the second case tags 2 and 4
    // have z 0 and come first, followed by 1 and 3 with z 1, giving 2, 4, 1, 3.
    const Case cases[] = {
        {{{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3}},
        {{{1, 1}, {2, 0}, {3, 1}, {4, 0}}, {2, 4, 1, 3}},
        {{{1, -1}, {2, 5}, {3, -1}, {4, 5}, {5, 0}}, {1, 3, 5, 2, 4}},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        for (auto [tag, z] : c.adds) parent->addChild(childWith(tag), z);
        EXPECT_EQ(tagsOf(parent), c.expected);
    }
}

TEST(NodeTest, ReorderingPutsTheChildLastAmongItsNewEquals) {
    TestDriver driver;
    Node* parent = Node::create();
    for (int tag = 1; tag <= 3; ++tag) parent->addChild(childWith(tag), 0);
    parent->getChildByTag(1)->setLocalZOrder(0);  // same z: goes after 2 and 3
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{2, 3, 1}));
    // Tag 3 moves to z -2 and so to the front, while 2 and 1 stay at z 0 and keep the order left
    // by the step before.
    parent->reorderChild(parent->getChildByTag(3), -2);
    EXPECT_EQ(tagsOf(parent), (std::vector<int>{3, 2, 1}));
}

// The box's corner is position minus anchor times scaled size. For anchor (1, 1), scale 2 and
// position (300, 200), the size is 200 by 100 and the corner (100, 100). A negative scale must
// still give a box with positive width.
TEST(NodeTest, BoundingBoxFollowsAnchorScaleAndPosition) {
    TestDriver driver;
    struct Case {
        Vec2 anchor;
        float sx, sy;
        Vec2 position;
        Rect expected;
    };
    const Case cases[] = {
        {{0.5f, 0.5f}, 1, 1, {100, 100}, {50, 75, 100, 50}},
        {{0, 0}, 1, 1, {100, 100}, {100, 100, 100, 50}},
        {{1, 1}, 2, 2, {300, 200}, {100, 100, 200, 100}},
        {{0.5f, 0}, 1.5f, 1, {0, 0}, {-75, 0, 150, 50}},
        {{0.5f, 0.5f}, -1, 1, {0, 0}, {-50, -25, 100, 50}},  // flipped by a negative scale
    };
    for (const Case& c : cases) {
        Node* n = childWith(0);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setPosition(c.position);
        EXPECT_EQ(n->getBoundingBox(), c.expected) << "anchor " << c.anchor.x << "," << c.anchor.y;
    }
}

TEST(NodeTest, SpriteBoundingBoxUsesTheFrameSize) {
    TestDriver driver;
    Sprite* sprite = Sprite::createWithTexture(enginetest::solidTexture(80, 120));
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(1.5f);
    sprite->setPosition(400, 300);
    // Centred anchor: 120 x 180 around (400, 300).
    EXPECT_EQ(sprite->getBoundingBox(), Rect(340, 210, 120, 180));
    // The box spans x from 340 to 460 and y from 210 to 390, and its edges belong to it. One unit
    // further right is outside.
    EXPECT_TRUE(sprite->getBoundingBox().containsPoint(Vec2(460, 390)));  // the top-right corner counts
    EXPECT_FALSE(sprite->getBoundingBox().containsPoint(Vec2(461, 390)));
}

TEST(NodeTest, ConversionsGoThroughEveryAncestor) {
    TestDriver driver;
    Node* root = Node::create();
    Node* middle = childWith(1, {200, 200});
    middle->setAnchorPoint(Vec2(0.5f, 0.5f));
    middle->setPosition(500, 400);
    middle->setScale(2);
    Node* leaf = childWith(2, {10, 10});
    leaf->setAnchorPoint(Vec2(0, 0));
    leaf->setPosition(50, 60);
    root->addChild(middle);
    middle->addChild(leaf);

    // middle's (0,0) is at 500 - 2*100 = 300, 400 - 2*100 = 200; leaf's origin at (50,60) inside it.
    Vec2 world = leaf->convertToWorldSpace(Vec2(5, 5));
    EXPECT_FLOAT_EQ(world.x, 300 + 2 * (50 + 5));
    EXPECT_FLOAT_EQ(world.y, 200 + 2 * (60 + 5));
    // Goes back through the inverse of the same chain of transforms. The rounding this brings is
    // why the result is compared with a tolerance.
    Vec2 back = leaf->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    // This variant measures from the node's anchor point instead of its corner. The anchor of
    // middle lies exactly at its position (500, 400), so the result is zero.
    Vec2 ar = middle->convertToNodeSpaceAR(Vec2(500, 400));
    EXPECT_NEAR(ar.x, 0, 1e-4);
    EXPECT_NEAR(ar.y, 0, 1e-4);

    Touch touch;
    // The two points differ in y, 240 against 840, so the result tells which one is used. From the
    // first, (320 - 300) / 2 = 10 and (240 - 200) / 2 = 20, matching the values expected below.
    touch.setTouchInfo(0, Vec2(320, 240), Vec2(320, 840), true);
    Vec2 local = middle->convertTouchToNodeSpace(&touch);
    EXPECT_NEAR(local.x, 10, 1e-4);
    EXPECT_NEAR(local.y, 20, 1e-4);
}

TEST(NodeTest, RotationIsClockwise) {
    TestDriver driver;
    // A zero size makes the anchor offset zero, so the rotation alone determines the result.
    Node* n = childWith(0, {0, 0});
    n->setRotation(90);
    Vec2 p = n->convertToWorldSpace(Vec2(10, 0));
    EXPECT_NEAR(p.x, 0, 1e-4);
    // With y pointing up, a clockwise quarter turn carries a point on the positive x axis to the
    // negative y axis.
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST(NodeTest, OpacityAndColourCascadeOnlyWhenAsked) {
    TestDriver driver;
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    parent->setColor(Color3B(128, 255, 0));
    child->setOpacity(128);
    // Until cascading is switched on, the child shows its own values and the parent's 128 has no
    // effect on it.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // Enabling the cascade must refresh children that are already attached. Opacities multiply as
    // fractions of 255, so 128 * 128 / 255 is about 64, and the child's white takes on the
    // parent's colour unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 255, 0));
}

TEST(NodeTest, VisibilityInTreeNeedsEveryAncestor) {
    TestDriver driver;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    EXPECT_TRUE(c->isVisibleInTree());
    a->setVisible(false);
    // Hiding an ancestor leaves the child's own flag alone. Code that wants to know whether a node
    // can really be seen has to ask isVisibleInTree.
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(c->isVisibleInTree());
}

TEST(NodeTest, AddingToARunningNodeEntersAndRemovingExitsAndCleansUp) {
    Journal journal;  // outlives the driver, which destroys what is left
    TestDriver driver;
    Scene* scene = Scene::create();
    driver.director()->runWithScene(scene);
    driver.step();

    auto* layer = RecordingLayer::create("L", &journal);
    scene->addChild(layer);
    EXPECT_EQ(journal, (Journal{"L:enter", "L:didFinish"}));
    EXPECT_TRUE(layer->isRunning());

    journal.clear();
    // Keeps the layer alive through its removal, because the scene gives up its reference there
    // and the test goes on using the pointer.
    layer->retain();
    layer->removeFromParentAndCleanup(false);
    // Removal without cleanup sends the two exit calls but no "L:cleanup", so the layer can be
    // added again as it is.
    EXPECT_EQ(journal, (Journal{"L:exitStart", "L:exit"}));
    EXPECT_FALSE(layer->isRunning());
    EXPECT_EQ(layer->getParent(), nullptr);

    journal.clear();
    scene->addChild(layer);
    // The scene holds the layer again by now, so the test's own reference can go.
    layer->release();
    scene->removeChild(layer);  // with cleanup; the autorelease pool holds the last reference
    EXPECT_EQ(journal, (Journal{"L:enter", "L:didFinish", "L:exitStart", "L:exit", "L:cleanup"}));
    // The end of the frame empties the autorelease pool, which drops the last reference and
    // destroys the layer. It must not be touched after this.
    driver.step();
    EXPECT_EQ(journal.back(), "L:destroyed");
}

TEST(NodeTest, ARefusedChildIsLeftAlone) {
    TestDriver driver;
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    b->addChild(child);  // already has a parent: refused and logged
    EXPECT_EQ(child->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_TRUE(driver.hasLog("Assert failed: addChild: the child already has a parent"));
    // A node can't be its own child. The count stays at 1, which is the child added at the start.
    a->addChild(a);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST(NodeTest, ChildrenGoWithTheirParent) {
    Journal journal;
    TestDriver driver;
    {
        // This inner pool takes the new nodes and releases them at the closing brace, so their
        // destruction can be checked without stepping the driver. The parent goes then and takes
        // its child along.
        AutoreleasePool pool;
        Node* parent = Node::create();
        auto* child = RecordingLayer::create("C", &journal);
        parent->addChild(child, 0, 7);
        EXPECT_EQ(parent->getChildByTag(7), child);
        EXPECT_EQ(parent->getChildByTag(8), nullptr);
    }
    // The layer's parent was never running, so no enter or exit calls come before the destruction.
    EXPECT_EQ(journal, (Journal{"C:destroyed"}));
}

// The children stamp moves on every change a lookup by tag could see, never
// on others, and never takes a value twice, on this node or any other.
TEST(NodeTest, TheChildrenStampMovesWithTheChildrenAndTheirTags) {
    TestDriver driver;
    // Held by a RefPtr so the parent stays alive for the whole test without relying on the pool.
    RefPtr<Node> parent(Node::create());
    Node* a = Node::create();
    Node* b = Node::create();
    std::set<std::uint64_t> seen{parent->getChildrenStamp()};
    struct Change {
        const char* what;
        std::function<void()> make;
        bool moves;
    };
    // The changes build on each other, so their order matters: b has to be removed before it is
    // retagged as an orphan, when its tag no longer concerns this parent. Both routes to a new
    // z-order are covered, through the parent and through the child.
    const std::vector<Change> changes = {
        {"add", [&] { parent->addChild(a, 0, 5); }, true},
        {"add another", [&] { parent->addChild(b, 1); }, true},
        {"retag a child", [&] { b->setTag(7); }, true},
        {"reorder", [&] { parent->reorderChild(a, 3); }, true},
        {"z-order by the child", [&] { b->setLocalZOrder(9); }, true},
        {"move a child", [&] { a->setPosition(4, 4); }, false},
        {"fade a child", [&] { a->setOpacity(10); }, false},
        {"remove", [&] { parent->removeChild(b); }, true},
        {"retag an orphan", [&] { b->setTag(8); }, false},
    };
    for (const Change& c : changes) {
        const std::uint64_t before = parent->getChildrenStamp();
        c.make();
        const std::uint64_t after = parent->getChildrenStamp();
        EXPECT_EQ(after != before, c.moves) << c.what;
        if (c.moves) {
            // The insertion fails if the stamp was already in the set, which holds the starting
            // stamp and each one since. This catches a stamp that returns to an earlier value,
            // which comparing just before and after would miss.
            EXPECT_TRUE(seen.insert(after).second) << c.what << ": a stamp seen before";
        }
    }
    RefPtr<Node> other(Node::create());
    other->addChild(Node::create());
    // A stamp counted separately per node would probably repeat here, since this node has had a
    // single add. Code that remembers a stamp could then mistake one parent for another.
    EXPECT_TRUE(seen.insert(other->getChildrenStamp()).second) << "another node's stamp repeats one";
}
