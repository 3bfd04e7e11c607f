#pragma once
// The order in which a tree is drawn, shared by the renderers' queue and the
// touch dispatcher (which asks nodes in the reverse order).
#include <vector>

namespace engine {

class Node;

// Appends root and its descendants in drawing order: by global z-order, and
// within equal global z-orders in tree order (a node after its children of
// negative local z-order, before the others). With skipHidden, invisible
// nodes and their subtrees are left out. A running transition contributes
// its outgoing and incoming scenes as they show.
void collectInDrawOrder(Node* root, bool skipHidden, std::vector<Node*>& out);

}  // namespace engine
