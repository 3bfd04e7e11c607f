/*
 * Builds sprites whose picture is held as a SpriteFrame: a texture given directly or loaded from a
 * file is first wrapped in a frame that covers it whole. The initialisers that take a picture lead
 * to setSpriteFrame(SpriteFrame*), where the frame and the content size change together. Names are
 * looked up in the sprite-frame cache and files in the texture cache, and a failed lookup leaves
 * the sprite as it was.
 */
#include "engine/scene/Sprite.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureCache.h"

namespace engine {

Sprite* Sprite::create() { return engine::create(new Sprite(), &Sprite::init); }
Sprite* Sprite::create(const std::string& file) { return engine::create(new Sprite(), &Sprite::initWithFile, file); }
Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return engine::create(new Sprite(), &Sprite::initWithSpriteFrameName, name);
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return engine::create(new Sprite(), &Sprite::initWithSpriteFrame, frame);
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return engine::create(new Sprite(), &Sprite::initWithTexture, texture);
}

Sprite::~Sprite() = default;

bool Sprite::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) return false;
    return initWithTexture(texture);
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logWarning("Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

// The initialisers do not call the virtual init(): a derived class's init()
// may itself call one of them.
bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setTexture(texture);
    return true;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // Setting the frame already shown does nothing, so a content size changed since then is not
    // restored.
    if (frame == _spriteFrame) return;
    _spriteFrame = frame;
    // This is the untrimmed size: a 20x30 region cut from a 64x64 picture still gives a 64x64
    // node, so differently trimmed frames keep the same layout.
    setContentSize(frame ? frame->getOriginalSize() : Size::ZERO);
}

bool Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logWarning("Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::setTexture(const std::string& file) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    if (!texture) {
        // Clearing goes through the pointer overload, which drops the frame and sets the size to
        // zero; getTexture() then gives null.
        setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
        return;
    }
    Size size = texture->getContentSize();
    // Each call makes a new frame object, even for the texture already shown, so comparing frame
    // pointers alone would not recognise the picture.
    setSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height)));
}

Texture2D* Sprite::getTexture() const { return _spriteFrame ? _spriteFrame->getTexture() : nullptr; }

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const {
    // With a null on either side, the two match only if both are null: a sprite without a frame
    // displays the null frame.
    if (!frame || !_spriteFrame) return frame == _spriteFrame;
    if (frame == _spriteFrame) return true;
    // Offset, rotation and original size are not compared, so two frames that differ only in those
    // count as the same.
    return frame->getTexture() == _spriteFrame->getTexture() && frame->getRect() == _spriteFrame->getRect();
}

}  // namespace engine
