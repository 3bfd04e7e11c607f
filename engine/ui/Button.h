#pragma once
// A push button: a normal image, an image while pressed and one while
// disabled (each optional but the normal one), from image files or sprite
// frames; nine-slice ("scale9") images at any size; an optional title.
//
// Size: without nine-slice the button is as big as its normal image (a
// size set with setContentSize stretches the images only after
// ignoreContentAdaptWithSize(false)). With nine-slice, setContentSize sets
// the size and the images are sliced to it. Without a pressed image the
// normal image shows while pressed; without a disabled image, the normal.
//
// Touch: enabled and touchable from the start; it takes the touches over
// its area whether or not it has a listener.
#include "engine/ui/Widget.h"

#include <string>

namespace engine {
class Label;
}

namespace engine::ui {

class Scale9Sprite;

class Button : public Widget {
public:
    static Button* create();
    // Null, logged, when the normal image cannot be loaded.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    ~Button() override;
    bool init() override;
    bool init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
              TextureResType texType);

    // An empty name leaves that image out. False, logged, when a named image
    // cannot be loaded (the old one stays).
    bool loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled = "",
                      TextureResType texType = TextureResType::LOCAL);
    bool loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    bool loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    bool loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Insets for all three images (pixels of each image, from its top-left).
    void setCapInsets(const Rect& insets);
    void setCapInsetsNormalRenderer(const Rect& insets);
    void setCapInsetsPressedRenderer(const Rect& insets);
    void setCapInsetsDisabledRenderer(const Rect& insets);
    const Rect& getCapInsetsNormalRenderer() const;
    void setContentSize(const Size& size) override;
    // False: the size set by setContentSize is kept and the images fill it.
    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // The normal image's own size.
    Size getVirtualRendererSize() const;

    // Grow the button a little while pressed.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    // Title text, centred on the button. The font is a TrueType file
    // (setTitleFontName) or, with none, the engine's default font.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _titleFontSize; }
    void setTitleFontName(const std::string& fontFile);
    const std::string& getTitleFontName() const { return _titleFontName; }
    // The title label (created on first use).
    Label* getTitleRenderer();

    Scale9Sprite* getRendererNormal() const { return _normal; }
    Scale9Sprite* getRendererClicked() const { return _pressed; }
    Scale9Sprite* getRendererDisabled() const { return _disabled; }

    // The TrueType font used for titles when none is named: the first of a
    // few common system fonts that exists (DejaVu Sans on Debian). A host can
    // name another.
    static void setDefaultTitleFont(const std::string& fontFile);
    static std::string getDefaultTitleFont();

protected:
    Button() = default;
    bool loadInto(Scale9Sprite*& slot, const std::string& name, TextureResType texType, int z);
    void layoutRenderers();
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

    Scale9Sprite* _normal = nullptr;    // children of the button
    Scale9Sprite* _pressed = nullptr;
    Scale9Sprite* _disabled = nullptr;
    Label* _title = nullptr;            // child of the button
    Rect _capInsetsNormal, _capInsetsPressed, _capInsetsDisabled;
    bool _scale9Enabled = false;
    bool _ignoreSize = true;
    bool _pressedActionEnabled = false;
    float _zoomScale = 0.1f;
    float _titleFontSize = 14;
    std::string _titleFontName;
    Color3B _titleColor = Color3B::WHITE;
    Size _customSize;
    bool _customSizeSet = false;
};

}  // namespace engine::ui
