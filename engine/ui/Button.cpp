/*
 * Shows one of up to three images according to the press state, with an optional title on top. The
 * images and the title are child nodes: loadInto() swaps an image in, layoutRenderers() gives the
 * button and its images one common size, and the onPressStateChanged hooks choose which image is
 * visible. Insets, title colour, font and size are kept in the button as well as passed on, so
 * they can be set before the image or label they apply to exists.
 */
#include "engine/ui/Button.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/ui/Scale9Sprite.h"

#include <sys/stat.h>

namespace engine::ui {

namespace {

// The title sorts above the images, and both sort below a child added to the button with z 0.
constexpr int kImageZ = -2;
constexpr int kTitleZ = -1;

// One font name shared by all buttons; empty means that the host has named none.
std::string& defaultTitleFont() {
    static std::string font;
    return font;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // A folder of that name does not count; a symbolic link to a regular file does.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Button* Button::create() {
    return engine::create(new Button(), [](Button* button) { return button->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    return engine::create(
        new Button(), [&](Button* button) { return button->init(normalImage, selectedImage, disableImage, texType); });
}

Button::~Button() = default;

bool Button::init() {
    Widget::init();
    setTouchEnabled(true);
    return true;
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    init();
    // Without a normal image the other two names are not looked at, and the button starts out
    // empty.
    if (normalImage.empty()) return true;
    if (!loadTextureNormal(normalImage, texType)) return false;
    // Only the normal image decides success: a pressed or disabled image that fails to load is
    // logged, and the button is still made.
    loadTexturePressed(selectedImage, texType);
    loadTextureDisabled(disableImage, texType);
    return true;
}

bool Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    bool ok = loadTextureNormal(normal, texType);
    // The load stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, a bad normal image would keep the rest from loading.
    ok = loadTexturePressed(selected, texType) && ok;
    ok = loadTextureDisabled(disabled, texType) && ok;
    return ok;
}

bool Button::loadInto(Scale9Sprite*& slot, const std::string& name, TextureResType texType, int z) {
    // An empty name counts as success and leaves the slot as it is, so it does not remove an image
    // loaded earlier.
    if (name.empty()) return true;
    Scale9Sprite* sprite = texType == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(name)
                                                            : Scale9Sprite::create(name);
    if (!sprite) {
        logWarning("Button: cannot load image \"%s\"", name.c_str());
        return false;
    }
    // The old image is removed only once the new one exists, which is why a failed load leaves the
    // button unchanged.
    if (slot) removeChild(slot, true);
    slot = sprite;
    addChild(sprite, z);
    layoutRenderers();
    // The new sprite has not yet been shown or hidden for the button's current state, so the state
    // is applied again.
    updatePressState();
    return true;
}

bool Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    if (!loadInto(_normal, normal, texType, kImageZ)) return false;
    // A new sprite does not know the insets set on the button, so the stored ones are handed over.
    // The slot can still be null here, after an empty name.
    if (_normal) _normal->setCapInsets(_capInsetsNormal);
    layoutRenderers();
    return true;
}

bool Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (!loadInto(_pressed, selected, texType, kImageZ)) return false;
    if (_pressed) _pressed->setCapInsets(_capInsetsPressed);
    layoutRenderers();
    return true;
}

bool Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (!loadInto(_disabled, disabled, texType, kImageZ)) return false;
    if (_disabled) _disabled->setCapInsets(_capInsetsDisabled);
    layoutRenderers();
    return true;
}

void Button::setScale9Enabled(bool enabled) {
    _scale9Enabled = enabled;
    // Slicing is meant for custom sizes, so a size from setContentSize now counts. Turning slicing
    // off again does not restore _ignoreSize: the images are then stretched to that size.
    if (enabled) _ignoreSize = false;
    layoutRenderers();
}

void Button::setCapInsets(const Rect& insets) {
    setCapInsetsNormalRenderer(insets);
    setCapInsetsPressedRenderer(insets);
    setCapInsetsDisabledRenderer(insets);
}

void Button::setCapInsetsNormalRenderer(const Rect& insets) {
    _capInsetsNormal = insets;
    if (_normal) _normal->setCapInsets(insets);
}

void Button::setCapInsetsPressedRenderer(const Rect& insets) {
    _capInsetsPressed = insets;
    if (_pressed) _pressed->setCapInsets(insets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& insets) {
    _capInsetsDisabled = insets;
    if (_disabled) _disabled->setCapInsets(insets);
}

const Rect& Button::getCapInsetsNormalRenderer() const { return _capInsetsNormal; }

// Zero without a normal image, so a button with only a pressed image has no area unless a custom
// size is in use.
Size Button::getVirtualRendererSize() const { return _normal ? _normal->getOriginalSize() : Size::ZERO; }

void Button::setContentSize(const Size& size) {
    // The size is remembered even while it is ignored. With a 100 x 40 image, setting 200 x 80
    // leaves the button at 100 x 40 until ignoreContentAdaptWithSize(false), which then makes it
    // 200 x 80.
    _customSize = size;
    _customSizeSet = true;
    layoutRenderers();
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    layoutRenderers();
}

void Button::layoutRenderers() {
    Size size = getVirtualRendererSize();
    if (!_ignoreSize && _customSizeSet) size = _customSize;
    // The base version is named on purpose: the button's own setContentSize would record this as a
    // custom size and call layoutRenderers() again without end.
    Node::setContentSize(size);
    Vec2 centre(size.width / 2, size.height / 2);
    for (Scale9Sprite* r : {_normal, _pressed, _disabled}) {
        if (!r) continue;
        r->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        r->setPosition(centre);
        r->setScale9Enabled(_scale9Enabled);
        // Every image fills the button; without slicing it is stretched.
        r->setContentSize(size);
    }
    if (_title) _title->setPosition(centre);
}

void Button::onPressStateChangedToNormal() {
    if (_normal) {
        _normal->setVisible(true);
        // Undoes the zoom that the pressed state may have left on the normal image.
        _normal->setScale(1);
    }
    if (_pressed) _pressed->setVisible(false);
    if (_disabled) _disabled->setVisible(false);
}

void Button::onPressStateChangedToPressed() {
    // With the default scale of 0.1 the image grows to 1.1 times its size. The title is a child of
    // the button, not of the image, so it does not grow.
    float zoom = _pressedActionEnabled ? 1 + _zoomScale : 1;
    if (_pressed) {
        _pressed->setVisible(true);
        _pressed->setScale(zoom);
        if (_normal) _normal->setVisible(false);
    } else if (_normal) {
        _normal->setVisible(true);
        _normal->setScale(zoom);
    }
    if (_disabled) _disabled->setVisible(false);
}

void Button::onPressStateChangedToDisabled() {
    if (_disabled) {
        _disabled->setVisible(true);
        if (_normal) _normal->setVisible(false);
    } else if (_normal) {
        _normal->setVisible(true);
        // A button can be disabled while pressed, so the zoom is taken off the normal image here
        // too. The disabled image is never zoomed and needs no reset.
        _normal->setScale(1);
    }
    if (_pressed) _pressed->setVisible(false);
}

void Button::setDefaultTitleFont(const std::string& fontFile) { defaultTitleFont() = fontFile; }

std::string Button::getDefaultTitleFont() {
    // The host's font is returned without checking that the file exists; the system fonts are
    // tried in order, on each call. An empty result makes getTitleRenderer() create a label
    // without a font file.
    if (!defaultTitleFont().empty()) return defaultTitleFont();
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/TTF/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"})
        if (fileExists(candidate)) return candidate;
    return "";
}

Label* Button::getTitleRenderer() {
    if (_title) return _title;
    std::string font = _titleFontName.empty() ? getDefaultTitleFont() : _titleFontName;
    Label* label = font.empty() ? Label::create() : Label::createWithTTF("", font, _titleFontSize);
    // A font file that cannot be used falls back to a plain label, so the title still has
    // something to show it.
    if (!label) label = Label::create();
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::CENTER);
    label->setColor(_titleColor);
    // Stored before layoutRenderers(), which centres the title only through _title.
    _title = label;
    addChild(label, kTitleZ);
    layoutRenderers();
    return _title;
}

void Button::setTitleText(const std::string& text) { getTitleRenderer()->setString(text); }

// Reading the text does not create the label, unlike setTitleText().
std::string Button::getTitleText() const { return _title ? _title->getString() : std::string(); }

void Button::setTitleColor(const Color3B& color) {
    _titleColor = color;
    if (_title) _title->setColor(color);
}

Color3B Button::getTitleColor() const { return _titleColor; }

void Button::setTitleFontSize(float size) {
    _titleFontSize = size;
    // Only a TrueType label has its size changed through a config; for another kind the size is
    // just remembered. Editing a copy of the present config keeps its other settings.
    if (_title && _title->getLabelType() == Label::Type::TTF) {
        TTFConfig config = _title->getTTFConfig();
        config.fontSize = size;
        _title->setTTFConfig(config);
    }
}

void Button::setTitleFontName(const std::string& fontFile) {
    _titleFontName = fontFile;
    // An empty name is stored but leaves an existing label's font alone; the default font is
    // chosen only when the label is created.
    if (_title && !fontFile.empty()) {
        TTFConfig config(fontFile, _titleFontSize);
        _title->setTTFConfig(config);
    }
}

}  // namespace engine::ui
