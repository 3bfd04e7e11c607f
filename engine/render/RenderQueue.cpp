/*
 * Walks the tree depth first, carrying the parent's transform, opacity and colour down, and
 * appends one item per visible node. A parallel list holds each item's global z-order. Only when
 * one of those is not zero does a second pass sort the items. The vectors are members, so their
 * storage carries over between frames.
 */
#include "engine/render/RenderQueue.h"

#include "engine/app/TransitionScene.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <numeric>

namespace engine {

namespace {
// The product is computed as int and then truncated: 128 and 128 give 16384 / 255 = 64, while 255
// leaves the other factor unchanged.
std::uint8_t mulByte(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a * b / 255); }
}  // namespace

void RenderQueue::visit(Node* node, const AffineTransform& parentWorld, std::uint8_t parentOpacity, Color3B parentColor,
                        bool parentCascadesOpacity, bool parentCascadesColor) {
    if (!node->isVisible()) return;
    AffineTransform world = parentWorld.concat(node->getNodeToParentTransform());
    // The parent's flag decides, not the node's own; without it the node starts again from its own
    // opacity and passes that on.
    std::uint8_t opacity = parentCascadesOpacity ? mulByte(node->getOpacity(), parentOpacity) : node->getOpacity();
    Color3B own = node->getColor();
    Color3B color = parentCascadesColor ? Color3B(mulByte(own.r, parentColor.r), mulByte(own.g, parentColor.g),
                                                  mulByte(own.b, parentColor.b))
                                        : own;
    bool cascadeOpacity = node->isCascadeOpacityEnabled();
    bool cascadeColor = node->isCascadeColorEnabled();
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // Relies on children being sorted by local z-order: the loop stops at the first one not below
    // zero, and the later loop goes on from there.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visit(children[i], world, opacity, color, cascadeOpacity, cascadeColor);
    _items.push_back({node, world, opacity, color});
    _globalZ.push_back(node->getGlobalZOrder());
    for (; i < children.size(); ++i) visit(children[i], world, opacity, color, cascadeOpacity, cascadeColor);
}

void RenderQueue::visitScene(Scene* scene) {
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        if (transition->getOutScene() && transition->isOutSceneVisible())
            visit(transition->getOutScene(), AffineTransform::IDENTITY, 255, Color3B::WHITE, false, false);
        if (transition->getInScene() && transition->isInSceneVisible())
            visit(transition->getInScene(), AffineTransform::IDENTITY, 255, Color3B::WHITE, false, false);
    }
    visit(scene, AffineTransform::IDENTITY, 255, Color3B::WHITE, false, false);
}

void RenderQueue::build(Scene* scene) {
    _items.clear();
    _globalZ.clear();
    if (!scene) return;
    visitScene(scene);
    bool anyGlobal = std::any_of(_globalZ.begin(), _globalZ.end(), [](float z) { return z != 0; });
    if (!anyGlobal) return;
    _order.resize(_items.size());
    std::iota(_order.begin(), _order.end(), std::size_t{0});
    // Sorts indices rather than items, since the z values live in the parallel list. Stability
    // keeps tree order among equal values.
    std::stable_sort(_order.begin(), _order.end(), [this](std::size_t a, std::size_t b) { return _globalZ[a] < _globalZ[b]; });
    _sorted.clear();
    for (std::size_t index : _order) _sorted.push_back(_items[index]);
    // The swap keeps both buffers' storage for the next frame.
    _items.swap(_sorted);
}

void RenderQueue::buildFrom(Node* root) {
    _items.clear();
    _globalZ.clear();
    if (!root) return;
    if (auto* scene = dynamic_cast<Scene*>(root)) {
        build(scene);
        return;
    }
    visit(root, AffineTransform::IDENTITY, 255, Color3B::WHITE, false, false);
}

}  // namespace engine
