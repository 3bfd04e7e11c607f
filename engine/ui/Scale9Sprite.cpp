/*
 * Cuts one sprite frame into up to nine pairs of source and destination rectangles that together
 * fill the content size. The setters store their input and mark the slice list dirty; getSlices()
 * rebuilds it on the next call and otherwise returns the cached list. The cutting is worked out in
 * the original, untrimmed image with y down, then reduced to the pixels the trimmed region really
 * holds. Destinations are flipped to y up as each slice is stored.
 */
#include "engine/ui/Scale9Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Clipping.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>

namespace engine::ui {

Scale9Sprite::Scale9Sprite() { _anchorPoint = Vec2::ANCHOR_MIDDLE; }
Scale9Sprite::~Scale9Sprite() = default;

bool Scale9Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return engine::create(new Scale9Sprite(),
                          [&](Scale9Sprite* sprite) { return sprite->init() && sprite->setTextureFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    return engine::create(new Scale9Sprite(),
                          [&](Scale9Sprite* sprite) { return sprite->init() && sprite->setSpriteFrameName(name); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return engine::create(new Scale9Sprite(), [&](Scale9Sprite* sprite) {
        if (!(sprite->init() && sprite->setSpriteFrame(frame))) return false;
        sprite->setCapInsets(capInsets);
        return true;
    });
}

bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A null frame is refused before anything changes, so the previous frame and its slices stay
    // in use.
    if (!frame) return false;
    _frame = frame;
    // This must be the base version: the override would set _sizeSet, and a later frame could then
    // no longer bring its own size.
    if (!_sizeSet) Node::setContentSize(frame->getOriginalSize());
    _slicesDirty = true;
    return true;
}

bool Scale9Sprite::setSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logWarning("Scale9Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return setSpriteFrame(frame);
}

bool Scale9Sprite::setTextureFile(const std::string& file) {
    SpriteFrame* frame = SpriteFrame::create(file);
    if (!frame) {
        logWarning("Scale9Sprite: cannot load image \"%s\"", file.c_str());
        return false;
    }
    return setSpriteFrame(frame);
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    _capInsets = insets;
    _slicesDirty = true;
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    _slicesDirty = true;
}

void Scale9Sprite::setContentSize(const Size& size) {
    _sizeSet = true;
    Node::setContentSize(size);
    _slicesDirty = true;
}

Size Scale9Sprite::getOriginalSize() const { return _frame ? _frame->getOriginalSize() : Size::ZERO; }

Rect Scale9Sprite::frameBoundsInOriginal() const {
    if (!_frame) return Rect::ZERO;
    // Where the stored (trimmed) region sits in the original image, top-left origin.
    Size original = _frame->getOriginalSize();
    const Rect& r = _frame->getRect();
    Vec2 offset = _frame->getOffset();
    // The offset runs from the centre of the original to the centre of the trimmed region, y up,
    // hence the minus below. A 60x40 region in a 100x100 original with offset (10, 5) starts at x
    // = 20 + 10 = 30, y = 30 - 5 = 25.
    float x = (original.width - r.size.width) / 2 + offset.x;
    float y = (original.height - r.size.height) / 2 - offset.y;
    return Rect(x, y, r.size.width, r.size.height);
}

Rect Scale9Sprite::effectiveInsets() const {
    Size o = getOriginalSize();
    Rect in = _capInsets;
    // One side of zero or less is enough to drop the given insets in both directions, origin
    // included.
    if (in.size.width <= 0 || in.size.height <= 0) {
        // No insets given: the middle third each way.
        return Rect(o.width / 3, o.height / 3, o.width / 3, o.height / 3);
    }
    // The near edges are clamped first and then serve as lower bounds for the far ones, so the
    // size can't turn negative. With a width of 30, insets from 20 to 40 become 20 to 30.
    float x0 = std::clamp(in.origin.x, 0.0f, o.width), y0 = std::clamp(in.origin.y, 0.0f, o.height);
    float x1 = std::clamp(in.getMaxX(), x0, o.width), y1 = std::clamp(in.getMaxY(), y0, o.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

const std::vector<Scale9Sprite::Slice>& Scale9Sprite::getSlices() const {
    if (!_slicesDirty) return _slices;
    // Cleared before the early returns, so an empty result is cached too, until a setter marks it
    // dirty again. The returned reference is to the member list, which the next rebuild
    // overwrites.
    _slicesDirty = false;
    _slices.clear();
    if (!_frame) return _slices;
    Size o = getOriginalSize();
    Size d = _contentSize;
    if (o.width <= 0 || o.height <= 0 || d.width <= 0 || d.height <= 0) return _slices;

    // Columns and rows in the original image (top-left origin) and in node space.
    float srcX[4], srcY[4], dstX[4], dstYTop[4];
    if (_scale9Enabled) {
        Rect in = effectiveInsets();
        float left = in.origin.x, right = o.width - in.getMaxX();
        float top = in.origin.y, bottom = o.height - in.getMaxY();
        srcX[0] = 0; srcX[1] = left; srcX[2] = in.getMaxX(); srcX[3] = o.width;
        srcY[0] = 0; srcY[1] = top; srcY[2] = in.getMaxY(); srcY[3] = o.height;
        // Corners keep their size; when they do not fit, they shrink together.
        float kx = left + right > d.width ? d.width / (left + right) : 1.0f;
        float ky = top + bottom > d.height ? d.height / (top + bottom) : 1.0f;
        // With left = right = 10, a width of 100 gives columns at 0, 10, 90, 100. A width of 10
        // gives a factor of 0.5 and columns at 0, 5, 5, 10: the centre vanishes and is skipped
        // below.
        dstX[0] = 0; dstX[1] = left * kx; dstX[2] = d.width - right * kx; dstX[3] = d.width;
        dstYTop[0] = 0; dstYTop[1] = top * ky; dstYTop[2] = d.height - bottom * ky; dstYTop[3] = d.height;
    } else {
        // The outer rows and columns get zero size, so the loop below skips them and yields a
        // single slice for the whole frame.
        srcX[0] = srcX[1] = 0; srcX[2] = srcX[3] = o.width;
        srcY[0] = srcY[1] = 0; srcY[2] = srcY[3] = o.height;
        dstX[0] = dstX[1] = 0; dstX[2] = dstX[3] = d.width;
        dstYTop[0] = dstYTop[1] = 0; dstYTop[2] = dstYTop[3] = d.height;
    }
    Rect trimmed = frameBoundsInOriginal();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            float dw = dstX[col + 1] - dstX[col], dh = dstYTop[row + 1] - dstYTop[row];
            if (src.size.width <= 0 || src.size.height <= 0 || dw <= 0 || dh <= 0) continue;
            // Trimmed-away borders hold no pixels. Cutting them off here, and moving the
            // destination in by the same scaled amount, keeps the visible part where the untrimmed
            // image would show it.
            Rect part = intersectRects(src, trimmed);
            if (part.size.width <= 0 || part.size.height <= 0) continue;
            float sx = dw / src.size.width, sy = dh / src.size.height;
            float x0 = dstX[col] + (part.origin.x - src.origin.x) * sx;
            float top = dstYTop[row] + (part.origin.y - src.origin.y) * sy;  // from the top edge
            float w = part.size.width * sx, h = part.size.height * sy;
            Slice s;
            s.frameRect = Rect(part.origin.x - trimmed.origin.x, part.origin.y - trimmed.origin.y, part.size.width,
                               part.size.height);
            // Flips to y up: in a height of 50, a slice 10 below the top and 5 high starts at 50 -
            // 10 - 5 = 35.
            s.dest = Rect(x0, d.height - top - h, w, h);
            _slices.push_back(s);
        }
    }
    return _slices;
}

}  // namespace engine::ui
