/*
 * Narrows a rectangle while climbing from a node's parent to the root, and tests points against
 * the result.
 */
#include "engine/render/Clipping.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {

Rect intersectRects(const Rect& a, const Rect& b) {
    float x0 = std::max(a.getMinX(), b.getMinX());
    float y0 = std::max(a.getMinY(), b.getMinY());
    float x1 = std::min(a.getMaxX(), b.getMaxX());
    float y1 = std::min(a.getMaxY(), b.getMaxY());
    // Strictly less, so spans that only touch, such as 0..10 and 10..20, take the last line and
    // give width 0 at 10.
    if (x1 < x0 || y1 < y0) return Rect(x0, y0, 0, 0);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool clippingRectForNode(const Node* node, Rect* out) {
    bool any = false;
    Rect clip;
    for (const Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
        auto* region = dynamic_cast<const ClippingRegion*>(n);
        if (!region || !region->isClippingEnabled()) continue;
        Rect r = region->getClippingRectInWorld();
        // The first region is taken as it is: intersecting it with the default rectangle would cut
        // it down wrongly.
        clip = any ? intersectRects(clip, r) : r;
        any = true;
    }
    if (any && out) *out = clip;
    return any;
}

bool isPointInsideClipping(const Node* node, const Vec2& worldPoint) {
    Rect clip;
    if (!clippingRectForNode(node, &clip)) return true;
    // An empty overlap hides all points, even one that lies exactly on its origin.
    return clip.size.width > 0 && clip.size.height > 0 && clip.containsPoint(worldPoint);
}

}  // namespace engine
