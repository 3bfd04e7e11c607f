/*
 * Makes autoreleased sprite frames; the shorter create functions and clone() all pass through the
 * five-argument createWithTexture().
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/app/Director.h"
#include "engine/scene/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // Nothing is trimmed here: the original size equals the rectangle's, so the centres coincide
    // and the offset is zero.
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->setTexture(texture);
    frame->_rect = rect;
    frame->_rotated = rotated;
    frame->_offset = offset;
    frame->_originalSize = originalSize;
    // Leaves the creation reference to the autorelease pool, so a caller that keeps the frame must
    // retain it.
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& file) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) return nullptr;
    Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

SpriteFrame::~SpriteFrame() = default;

void SpriteFrame::setTexture(Texture2D* texture) { _texture = texture; }

SpriteFrame* SpriteFrame::clone() const {
    // The copy shares the texture object but has its own fields.
    return createWithTexture(_texture, _rect, _rotated, _offset, _originalSize);
}

}  // namespace engine
