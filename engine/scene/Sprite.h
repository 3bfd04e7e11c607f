#pragma once
// A node that shows a sprite frame (a texture region), tinted by its colour.
//
// Use:
//
//   // A frame of a loaded sheet (SpriteFrameCache::addSpriteFramesWithFile).
//   if (Sprite* box = Sprite::createWithSpriteFrameName("redbox_powerup.png")) {
//       box->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
//       box->setPosition(100, 1000);
//       layer->addChild(box, 1);
//       box->setSpriteFrame("greenbox_powerup.png");  // another frame; false when missing
//   }
//   Sprite* background = Sprite::create("BG.jpg");    // an image file along the search paths
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

#include <string>

namespace engine {

class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite: no frame, size zero, draws nothing until given one.
    static Sprite* create();
    // The whole image file (through the texture cache); null when missing.
    static Sprite* create(const std::string& file);
    // A frame from the sprite-frame cache; null, logged, when missing.
    static Sprite* createWithSpriteFrameName(const std::string& name);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithTexture(Texture2D* texture);
    ~Sprite() override;

    // Initialisers for derived classes (all centre the anchor). None calls
    // the virtual init(), so a derived init() may call them.
    bool init() override;
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrameName(const std::string& name);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithTexture(Texture2D* texture);

    // Shows another frame; the content size becomes the frame's original size.
    virtual void setSpriteFrame(SpriteFrame* frame);
    // By name from the sprite-frame cache; false, logged and unchanged when
    // there is no such frame.
    bool setSpriteFrame(const std::string& name);
    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Shows a whole image file; false, logged and unchanged when it cannot
    // be loaded.
    bool setTexture(const std::string& file);
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const;
    // True when the shown frame is this one (same object, or same texture and rect).
    bool isFrameDisplayed(const SpriteFrame* frame) const;

    void setFlippedX(bool flipped) { _flippedX = flipped; }
    void setFlippedY(bool flipped) { _flippedY = flipped; }
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

protected:
    Sprite() = default;
    RefPtr<SpriteFrame> _spriteFrame;
    bool _flippedX = false, _flippedY = false;
};

}  // namespace engine
