#pragma once
// A region of a texture as a sprite shows it: the rectangle in the texture,
// whether it is stored rotated, and how it sits in its untrimmed size.
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/scene/Texture2D.h"

#include <string>

namespace engine {


class SpriteFrame : public Ref {
public:
    // rect: region of the texture in pixels, top-left origin, with the size
    // the region has when shown (unrotated). rotated: stored turned 90
    // degrees clockwise in the texture, taking rect.height x rect.width.
    // offset: centre of the trimmed region relative to the centre of the
    // original (untrimmed) size, y up.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);
    // A frame over a whole image file (loaded through the texture cache).
    static SpriteFrame* create(const std::string& file);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    SpriteFrame* clone() const;

private:
    SpriteFrame() = default;
    RefPtr<Texture2D> _texture;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
};

}  // namespace engine
