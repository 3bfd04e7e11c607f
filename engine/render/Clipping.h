#pragma once
// Nodes that clip what their subtree draws (and where it can be touched) to
// a rectangle, such as the scroll view. Drawing backends and touch hit tests
// ask clippingRectForNode for the rectangle that applies to a node.
#include "engine/base/Types.h"

namespace engine {

class Node;

class ClippingRegion {
public:
    virtual ~ClippingRegion() = default;
    virtual bool isClippingEnabled() const = 0;
    // The clipping rectangle in world (design) coordinates.
    virtual Rect getClippingRectInWorld() const = 0;
};

// The intersection of the clipping rectangles of the node's ancestors (not
// the node itself) that clip. False when none clips.
bool clippingRectForNode(const Node* node, Rect* out);
// True when no clipping ancestor hides the world point.
bool isPointInsideClipping(const Node* node, const Vec2& worldPoint);
// The overlap of two rectangles (empty size when they do not meet).
Rect intersectRects(const Rect& a, const Rect& b);

}  // namespace engine
