// What drawing backends are handed: visible nodes in drawing order with
// their world transforms and displayed opacity and colour.
#include "tests/engine/EngineTestSupport.h"

#include "engine/app/TransitionScene.h"
#include "engine/render/RenderQueue.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Reduces a queue to the tags of its nodes, in drawing order, so a test can compare the whole
// order at once.
std::vector<int> tagsIn(const RenderQueue& queue) {
    std::vector<int> tags;
    for (const RenderItem& item : queue.items()) tags.push_back(item.node->getTag());
    return tags;
}

Node* tagged(Node* parent, int tag, int z = 0) {
    Node* n = Node::create();
    n->setTag(tag);
    parent->addChild(n, z);
    return n;
}
}  // namespace

TEST(RenderQueueTest, DrawingOrderFollowsZOrderAndSkipsHiddenBranches) {
    TestDriver driver;
    Scene* scene = Scene::create();
    scene->setTag(0);
    Node* a = tagged(scene, 1, 0);
    tagged(a, 11, -1);
    tagged(a, 12, 1);
    Node* hidden = tagged(scene, 2, 2);
    tagged(hidden, 21);
    hidden->setVisible(false);
    tagged(scene, 3, -5);
    Node* onTop = tagged(scene, 4, -10);
    onTop->setGlobalZOrder(1);
    RenderQueue queue;
    queue.build(scene);
    // Children with a negative z come before their parent and the others after it: 3 (z -5) before
    // scene 0, and 11 before 1 before 12. Hiding 2 also drops its child 21. Node 4 has the lowest
    // local z, but its global z of 1 puts it after everything at global 0.
    EXPECT_EQ(tagsIn(queue), (std::vector<int>{3, 0, 11, 1, 12, 4}));
}

TEST(RenderQueueTest, ItemsCarryWorldTransformsAndCascadedLooks) {
    TestDriver driver;
    Scene* scene = Scene::create();
    Node* parent = tagged(scene, 1);
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setOpacity(128);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 0, 0));
    Node* child = tagged(parent, 2);
    child->setPosition(10, 10);
    child->setOpacity(128);
    RenderQueue queue;
    queue.build(scene);
    ASSERT_EQ(queue.items().size(), 3u);
    // The scene is an item too, so the order is scene, parent, child.
    const RenderItem& item = queue.items()[2];
    EXPECT_EQ(item.node, child);
    // Parent position plus scaled child position: 100 + 2 * 10 = 120 and 50 + 2 * 10 = 70.
    EXPECT_EQ(item.world.apply(Vec2(0, 0)), Vec2(120, 70));
    // Opacities multiply: 128 * 128 / 255 is 64.25, kept as 64.
    EXPECT_EQ(item.opacity, 64);
    EXPECT_EQ(item.color, Color3B::WHITE) << "colour does not cascade unless asked";
}

TEST(RenderQueueTest, AFadeDrawsTheSceneThatShowsAndThenItsOverlay) {
    TestDriver driver;
    Director* d = driver.director();
    Scene* from = Scene::create();
    from->setTag(1);
    d->runWithScene(from);
    driver.step();
    Scene* to = Scene::create();
    to->setTag(2);
    auto* fade = TransitionFade::create(1, to);
    fade->setTag(9);
    d->replaceScene(fade);
    driver.step(10);
    RenderQueue queue;
    queue.build(d->getRunningScene());
    // Early in the fade the old scene is drawn, and the transition's own node after it, so the
    // overlay covers the scene.
    EXPECT_EQ(tagsIn(queue), (std::vector<int>{1, 9}));
    driver.step(30);
    queue.build(d->getRunningScene());
    // Past the middle the new scene has taken its place while the transition is still running. The
    // same queue is reused, so build must replace the earlier items rather than add to them.
    EXPECT_EQ(tagsIn(queue), (std::vector<int>{2, 9}));
}
