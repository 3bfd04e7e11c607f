#pragma once
// Where a screen shows its images: a row names an image (sprite frame or image
// file) and where one of the nodes drawing it must stand on the screen, how
// large and at which z-order. Any node drawing the image may satisfy a row, so
// an image shown twice (a panorama's two copies, a button's pressed look) takes
// one row per place it is expected.
#include "engine/app/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace layout {

enum class Source { Frame, File };

struct Element {
    const char* image;
    Source source;
    float x, y;            // where the anchor point below is, in the screen's design units
    float ax, ay;          // a point of the image, in fractions of its size (0.5, 0.5: its centre)
    float scaleX, scaleY;  // on the screen
    int z;                 // z-order of the screen's child that holds the image
    bool visible;          // with every node up to the screen
};

inline std::ostream& operator<<(std::ostream& os, const Element& e) { return os << e.image; }

inline bool draws(const engine::Node* node, const Element& e) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* frame = e.source == Source::Frame ? frames->getSpriteFrameByName(e.image) : nullptr;
    engine::Texture2D* texture = e.source == Source::File
                                     ? engine::Director::getInstance()->getTextureCache()->addImage(e.image)
                                     : nullptr;
    if (!frame && !texture) return false;
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        if (frame) return sprite->isFrameDisplayed(frame);
        return sprite->getTexture() == texture && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame()->getRect().size.width == texture->getContentSize().width;
    }
    if (auto* nine = dynamic_cast<const engine::ui::Scale9Sprite*>(node)) {
        const engine::SpriteFrame* shown = nine->getSpriteFrame();
        if (!shown) return false;
        if (frame)
            return shown == frame || (shown->getTexture() == frame->getTexture() && shown->getRect().origin.x ==
                                                                                        frame->getRect().origin.x &&
                                      shown->getRect().origin.y == frame->getRect().origin.y);
        return shown->getTexture() == texture;
    }
    return false;
}

inline void collect(const engine::Node* node, const Element& e, std::vector<const engine::Node*>& out) {
    if (draws(node, e)) out.push_back(node);
    for (const engine::Node* child : node->getChildren()) collect(child, e, out);
}

// How one node drawing the image stands, in the row's terms.
struct Seen {
    engine::Vec2 point;
    float scaleX = 0, scaleY = 0;
    int z = 0;
    bool visible = true;
};

inline Seen seen(const engine::Node* screen, const engine::Node* node, const Element& e) {
    Seen s;
    const engine::Size size = node->getContentSize();
    const engine::Vec2 origin = node->convertToWorldSpace(engine::Vec2::ZERO);
    s.point = node->convertToWorldSpace(engine::Vec2(e.ax * size.width, e.ay * size.height));
    if (size.width > 0) s.scaleX = (node->convertToWorldSpace(engine::Vec2(size.width, 0)) - origin).x / size.width;
    if (size.height > 0)
        s.scaleY = (node->convertToWorldSpace(engine::Vec2(0, size.height)) - origin).y / size.height;
    const engine::Node* top = node;
    for (; top && top->getParent() != screen; top = top->getParent())
        if (!top->isVisible()) s.visible = false;
    if (top) {
        s.z = top->getLocalZOrder();
        if (!top->isVisible()) s.visible = false;
    }
    return s;
}

// Passes when some node under the screen draws the row's image as the row says.
inline ::testing::AssertionResult placed(const engine::Node* screen, const Element& e) {
    std::vector<const engine::Node*> nodes;
    collect(screen, e, nodes);
    if (nodes.empty()) return ::testing::AssertionFailure() << "nothing shows \"" << e.image << "\"";
    std::ostringstream seenText;
    constexpr float kNear = 0.5f, kNearScale = 0.01f;
    for (const engine::Node* node : nodes) {
        const Seen s = seen(screen, node, e);
        if (std::fabs(s.point.x - e.x) <= kNear && std::fabs(s.point.y - e.y) <= kNear &&
            std::fabs(s.scaleX - e.scaleX) <= kNearScale && std::fabs(s.scaleY - e.scaleY) <= kNearScale &&
            s.z == e.z && s.visible == e.visible)
            return ::testing::AssertionSuccess();
        seenText << "\n  at (" << s.point.x << ", " << s.point.y << "), scale " << s.scaleX << " by " << s.scaleY
                 << ", z " << s.z << (s.visible ? ", shown" : ", hidden");
    }
    return ::testing::AssertionFailure() << "\"" << e.image << "\" expected at (" << e.x << ", " << e.y
                                         << "), scale " << e.scaleX << " by " << e.scaleY << ", z " << e.z
                                         << (e.visible ? ", shown" : ", hidden") << "; seen:" << seenText.str();
}

// The size a sprite frame shows at scale 1 (zero when the cache lacks it).
inline engine::Size frameSize(const char* name) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    return frame ? frame->getOriginalSize() : engine::Size::ZERO;
}

// Where a point of a label (in fractions of its size) stands on the screen,
// as (x, y) within half a unit.
inline ::testing::AssertionResult labelAt(const engine::Label* label, float x, float y, engine::Vec2 a) {
    if (!label) return ::testing::AssertionFailure() << "no label";
    const engine::Size s = label->getContentSize();
    const engine::Vec2 at = label->convertToWorldSpace(engine::Vec2(a.x * s.width, a.y * s.height));
    if (std::fabs(at.x - x) <= 0.5f && std::fabs(at.y - y) <= 0.5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << label->getString() << "\" at (" << at.x << ", " << at.y
                                         << "), expected (" << x << ", " << y << ")";
}

// Where a label's own anchor point stands on the screen.
inline ::testing::AssertionResult labelAt(const engine::Label* label, float x, float y) {
    if (!label) return ::testing::AssertionFailure() << "no label";
    return labelAt(label, x, y, label->getAnchorPoint());
}

inline void expectLayout(const engine::Node* screen, const std::vector<Element>& rows) {
    ASSERT_NE(screen, nullptr);
    for (const Element& row : rows) EXPECT_TRUE(placed(screen, row));
}

}  // namespace layout
