/*
 * Flattens a node tree into a list in drawing order. A depth-first walk gives the tree order, and
 * a sort by global z-order follows only when some collected node has a non-zero one.
 */
#include "engine/scene/DrawOrder.h"

#include "engine/app/TransitionScene.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

namespace {
void visit(Node* node, bool skipHidden, std::vector<Node*>& out) {
    if (skipHidden && !node->isVisible()) return;
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // Needs the children sorted by local z-order: the loop stops at the first one that is not
    // negative, and the rest follow the node.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i], skipHidden, out);
    out.push_back(node);
    for (; i < children.size(); ++i) visit(children[i], skipHidden, out);
}
}  // namespace

void collectInDrawOrder(Node* root, bool skipHidden, std::vector<Node*>& out) {
    if (!root) return;
    std::size_t first = out.size();
    if (auto* transition = dynamic_cast<TransitionScene*>(root)) {
        if (transition->getOutScene() && transition->isOutSceneVisible())
            visit(transition->getOutScene(), skipHidden, out);
        if (transition->getInScene() && transition->isInSceneVisible()) visit(transition->getInScene(), skipHidden, out);
    }
    // A transition's own node and children come after both of its scenes, so they draw over them.
    visit(root, skipHidden, out);
    bool anyGlobal = false;
    for (std::size_t i = first; i < out.size() && !anyGlobal; ++i) anyGlobal = out[i]->getGlobalZOrder() != 0;
    if (anyGlobal)
        std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                         [](const Node* a, const Node* b) { return a->getGlobalZOrder() < b->getGlobalZOrder(); });
}

}  // namespace engine
