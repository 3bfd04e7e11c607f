#pragma once
// Draws a sprite frame at any size by nine slices: the four corners keep
// their size, the edges stretch along one direction and the centre in both.
// Cap insets (in the frame's pixels, from its top-left corner) mark the
// centre slice; zero insets take the middle third each way. With slicing
// off, the whole frame is stretched to the content size.
//
// When the content size is smaller than the two corners together, the
// corners shrink in proportion, so nothing overlaps.
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

#include <string>
#include <vector>

namespace engine {
}

namespace engine::ui {

class Scale9Sprite : public Node {
public:
    // One slice: a region of the frame (upright, in the frame's pixels,
    // top-left origin) and where it goes in node space (y up).
    struct Slice {
        Rect frameRect;
        Rect dest;
    };

    ZK_CREATE_FUNC(Scale9Sprite)
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    ~Scale9Sprite() override;
    bool init() override;

    // Shows another frame; the content size becomes the frame's size unless
    // a size was set. False, logged and unchanged when it cannot be loaded.
    bool setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrameName(const std::string& name);
    bool setTextureFile(const std::string& file);
    SpriteFrame* getSpriteFrame() const { return _frame; }

    void setCapInsets(const Rect& insets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // The size the slices are laid out in (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;
    // The frame's own size (its untrimmed size).
    Size getOriginalSize() const;

    // For drawing backends: the slices at the current size (up to nine).
    const std::vector<Slice>& getSlices() const;
    // Frame pixels -> node space of the whole (unsliced) frame, for trimmed frames.
    Rect frameBoundsInOriginal() const;

protected:
    Scale9Sprite();
    Rect effectiveInsets() const;
    RefPtr<SpriteFrame> _frame;
    Rect _capInsets;
    bool _scale9Enabled = true;
    bool _sizeSet = false;
    mutable std::vector<Slice> _slices;
    mutable bool _slicesDirty = true;
};

}  // namespace engine::ui
