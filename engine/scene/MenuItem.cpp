/*
 * Keeps a selected and an enabled flag for each item and turns changes of them into what is shown:
 * image items choose among child nodes, label items recolour their one child. A menu hit-tests
 * with containsWorldPoint, calls selected and unselected as the touch moves, and activate on
 * release. Item sizes are copied from the child's bounding box, so they have to be refreshed when
 * the child changes. Tinting saves the child's colour first and puts it back later, which makes
 * the order of the state changes matter.
 */
#include "engine/scene/MenuItem.h"

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

// ---- MenuItem ---------------------------------------------------------------

MenuItem::MenuItem() { _anchorPoint = Vec2::ANCHOR_MIDDLE; }
MenuItem::~MenuItem() = default;

MenuItem* MenuItem::create() { return create(nullptr); }

MenuItem* MenuItem::create(const Callback& callback) {
    return engine::create(new MenuItem(), &MenuItem::initWithCallback, callback);
}

bool MenuItem::init() { return initWithCallback(nullptr); }

bool MenuItem::initWithCallback(const Callback& callback) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate() {
    if (!_enabled || !_callback) return;
    // The callback may remove the item (or its whole screen).
    retain();
    // A copy is run, so the callback may replace the item's callback without destroying the
    // function that is executing.
    Callback callback = _callback;
    callback(this);
    release();
}

void MenuItem::selected() { _selected = true; }
void MenuItem::unselected() { _selected = false; }

void MenuItem::setEnabled(bool enabled) {
    _enabled = enabled;
    // The flag is already false here, so an override of unselected sees the item as disabled.
    if (!enabled && _selected) unselected();
}

const AffineTransform& MenuItem::worldToNode() const {
    if (_keptDepth > 0) {
        // Walks the present parent chain beside the kept one. Kept pointers are only compared,
        // never followed, so an ancestor that has since gone is not touched.
        const Node* node = this;
        std::size_t i = 0;
        for (; i < _keptDepth && node; ++i, node = node->getParent())
            if (node != _keptChain[i].node || node->getTransformStamp() != _keptChain[i].stamp) break;
        // Both tests are needed: the count shows that every kept link matched, and the null node
        // shows that the chain still ends there. If the old root has gained a parent, node is not
        // null and the transform is computed again.
        if (i == _keptDepth && !node) return _keptWorldToNode;
    }
    // Computing it leaves every transform on the chain clean, with its stamp.
    _keptWorldToNode = getWorldToNodeTransform();
    // Cleared before the links are overwritten, so the early return below leaves nothing kept
    // instead of a partial chain. A chain of exactly 8 nodes is kept; a ninth gives up.
    _keptDepth = 0;
    std::size_t depth = 0;
    for (const Node* node = this; node; node = node->getParent()) {
        if (depth == kMaxKeptDepth) return _keptWorldToNode;  // too deep to keep
        _keptChain[depth++] = KeptLink{node, node->getTransformStamp()};
    }
    _keptDepth = depth;
    return _keptWorldToNode;
}

bool MenuItem::containsWorldPoint(const Vec2& worldPoint) const {
    // The point is brought into the item's own space, so scale and rotation are already undone and
    // the plain content size is the right box. For an unrotated item 100 wide at scale 2, a point
    // 150 to the right of its left edge becomes 75, which is inside.
    Vec2 local = worldToNode().apply(worldPoint);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

// ---- MenuItemSprite ---------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, const Callback& callback) {
    return create(normalImage, selectedImage, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const Callback& callback) {
    return engine::create(new MenuItemSprite(), &MenuItemSprite::initWithNormalSprite, normalImage, selectedImage,
                          disabledImage, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                          const Callback& callback) {
    initWithCallback(callback);
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    return true;
}

// The slot is a reference to one of the image members, so the member itself is changed. A refused
// image leaves the slot and its old child as they were.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int z) {
    if (image == slot) return;
    if (image && image->getParent() && image->getParent() != this) {
        logWarning("MenuItemSprite: an image that already has a parent cannot be used");
        return;
    }
    if (slot) removeChild(slot, true);
    // Overwritten straight after the removal, since the old node may be gone by then.
    slot = image;
    if (image) {
        if (image->getParent() != this) addChild(image, z);
        // Puts the image's corner on the item's origin, so the picture covers the box that
        // containsWorldPoint tests.
        image->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        image->setPosition(Vec2::ZERO);
    }
}

void MenuItemSprite::setNormalImage(Node* image) {
    // The outgoing image gets its own colour back before it is replaced. With the flag cleared,
    // updateImagesVisibility below tints the new image if the item is still held, and saves that
    // image's colour.
    if (_tintedNormal && _normalImage) {
        _normalImage->setColor(_normalColorBeforeTint);
        _tintedNormal = false;
    }
    replaceImage(_normalImage, image, 0);
    if (_normalImage) {
        // The bounding box includes the image's scale: a 100 by 40 image at scale 0.5 makes the
        // item 50 by 20. With no normal image the item keeps its former size.
        Rect box = _normalImage->getBoundingBox();
        setContentSize(box.size);
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(_selectedImage, image, 0);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(_disabledImage, image, 0);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    // Needed even though the base may have called unselected, because an item that was not held
    // gets no such call.
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    // At most one of the three states is true. A held item with no selected image, or a disabled
    // one with no disabled image, falls back to the normal image.
    bool showSelected = _enabled && _selected && _selectedImage;
    bool showDisabled = !_enabled && _disabledImage;
    bool showNormal = !showSelected && !showDisabled;
    if (_normalImage) _normalImage->setVisible(showNormal);
    if (_selectedImage) _selectedImage->setVisible(showSelected);
    if (_disabledImage) _disabledImage->setVisible(showDisabled);

    // Held without a pressed image: the normal image, tinted grey.
    bool tint = _normalImage && _enabled && _selected && !_selectedImage;
    // The colour is saved only when the tint begins. Saving it on a repeated call would record the
    // grey as the image's own colour.
    if (tint && !_tintedNormal) {
        _normalColorBeforeTint = _normalImage->getColor();
        _normalImage->setColor(kPressedTint);
        _tintedNormal = true;
    } else if (!tint && _tintedNormal) {
        if (_normalImage) _normalImage->setColor(_normalColorBeforeTint);
        _tintedNormal = false;
    }
}

// ---- MenuItemImage ----------------------------------------------------------

MenuItemImage* MenuItemImage::create() {
    return engine::create(new MenuItemImage(), &MenuItemImage::initWithNormalSprite, nullptr, nullptr, nullptr,
                          nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const Callback& callback) {
    return create(normalFile, selectedFile, "", callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const Callback& callback) {
    return engine::create(new MenuItemImage(), &MenuItemImage::initWithFiles, normalFile, selectedFile, disabledFile,
                          callback);
}

MenuItemImage* MenuItemImage::createWithSpriteFrameNames(const std::string& normalFrame,
                                                         const std::string& selectedFrame, const Callback& callback) {
    Sprite* normal = Sprite::createWithSpriteFrameName(normalFrame);
    // Only the normal sprite is required. A null selected sprite is accepted, and holding the item
    // then tints the normal one.
    if (!normal) return nullptr;
    Sprite* selected = selectedFrame.empty() ? nullptr : Sprite::createWithSpriteFrameName(selectedFrame);
    return engine::create(new MenuItemImage(), &MenuItemImage::initWithNormalSprite, normal, selected, nullptr,
                          callback);
}

bool MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile, const Callback& callback) {
    Sprite* normal = normalFile.empty() ? nullptr : Sprite::create(normalFile);
    // A named normal image that fails to load fails the whole item, while a selected or disabled
    // one that fails just leaves its slot empty.
    if (!normalFile.empty() && !normal) return false;
    Sprite* selected = selectedFile.empty() ? nullptr : Sprite::create(selectedFile);
    Sprite* disabled = disabledFile.empty() ? nullptr : Sprite::create(disabledFile);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // A null frame removes the image from its slot.
    setNormalImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(frame ? Sprite::createWithSpriteFrame(frame) : nullptr);
}

// ---- MenuItemLabel ----------------------------------------------------------

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback) {
    return engine::create(new MenuItemLabel(), &MenuItemLabel::initWithLabel, label, callback);
}

bool MenuItemLabel::initWithLabel(Node* label, const Callback& callback) {
    initWithCallback(callback);
    // Anchor and position are read before setLabel, which moves the label to the item's corner and
    // so loses both.
    if (label) {
        // The item takes over where the label was placed.
        setAnchorPoint(label->getAnchorPoint());
        setPosition(label->getPosition());
    }
    setLabel(label);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (label == _label) return;
    if (label && label->getParent() && label->getParent() != this) {
        logWarning("MenuItemLabel: a label that already has a parent cannot be used");
        return;
    }
    if (_label) removeChild(_label, true);
    _label = label;
    if (_label) {
        // Saved before the disabled colour is applied below, so that enabling the item later can
        // restore it.
        _labelColor = _label->getColor();
        if (_label->getParent() != this) addChild(_label);
        _label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        _label->setPosition(Vec2::ZERO);
        if (!_enabled) _label->setColor(_disabledColor);
    }
    updateSize();
}

void MenuItemLabel::updateSize() {
    // The label's scale counts: an 80 by 20 label at scale 1.5 gives an item of 120 by 30.
    setContentSize(_label ? _label->getBoundingBox().size : Size::ZERO);
}

void MenuItemLabel::setString(const std::string& text) {
    // The cast gives null for a missing label or another kind of node, and the call then does
    // nothing.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setString(text);
        updateSize();
    }
}

std::string MenuItemLabel::getString() const {
    if (auto* label = dynamic_cast<Label*>(_label)) return label->getString();
    return {};
}

void MenuItemLabel::selected() {
    if (!_enabled) return;
    // Without this check a second call while held would save the pressed grey as the label's
    // colour.
    bool was = _selected;
    MenuItem::selected();
    if (_label && !was) {
        _labelColor = _label->getColor();
        _label->setColor(MenuItemSprite::kPressedTint);
    }
}

void MenuItemLabel::unselected() {
    bool was = _selected;
    MenuItem::unselected();
    // Restored only after a real hold; otherwise an old saved colour could replace one set on the
    // label since.
    if (_label && was) _label->setColor(_labelColor);
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Disabling twice would otherwise save the disabled colour as the label's own, and enabling
    // would bring back that grey.
    if (enabled == _enabled) return;
    // Comes before the colour is saved, to take the pressed tint off first. A held white label
    // goes from 128 back to 255, 255 is saved, 126 is shown, and enabling returns it to 255.
    if (_selected) unselected();
    if (_label) {
        if (!enabled) {
            _labelColor = _label->getColor();
            _label->setColor(_disabledColor);
        } else {
            _label->setColor(_labelColor);
        }
    }
    // The item is no longer selected at this point, so the base only stores the flag and does not
    // call unselected, which would recolour the label.
    MenuItem::setEnabled(enabled);
}

}  // namespace engine
