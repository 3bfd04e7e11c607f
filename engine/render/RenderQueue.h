#pragma once
// Flattens a scene into the list of visible nodes in drawing order, for
// drawing backends.
//
// Drawing order: by global z-order, and within equal global z-orders in tree
// order, where a node comes after its children of negative local z-order
// and before its other children (children sorted by local z-order, then
// order of adding). Invisible nodes and everything below them are left out.
// A running transition yields the outgoing scene's nodes (while visible),
// then the incoming scene's nodes (while visible), then the transition node
// itself (which draws its fade overlay).
#include "engine/base/Types.h"
#include "engine/scene/AffineTransform.h"

#include <cstdint>
#include <vector>

namespace engine {

class Node;
class Scene;

struct RenderItem {
    Node* node;
    AffineTransform world;      // node space -> scene (design) space
    std::uint8_t opacity;       // displayed opacity (cascades applied)
    Color3B color;              // displayed colour (cascades applied)
};

class RenderQueue {
public:
    // Rebuilds the list; reuses its storage, so a steady scene allocates nothing.
    void build(Scene* scene);
    // Same, from any node as root (its parent's transform is not applied).
    void buildFrom(Node* root);
    const std::vector<RenderItem>& items() const { return _items; }

private:
    void visit(Node* node, const AffineTransform& parentWorld, std::uint8_t parentOpacity, Color3B parentColor,
               bool parentCascadesOpacity, bool parentCascadesColor);
    void visitScene(Scene* scene);
    std::vector<RenderItem> _items;
    std::vector<float> _globalZ;
    std::vector<std::size_t> _order;
    std::vector<RenderItem> _sorted;
};

}  // namespace engine
