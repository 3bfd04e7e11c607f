#pragma once
// Items of a Menu: a node that is selected while a touch holds it and
// activated (its callback run) when the touch is released over it.
//
// Items work outside a menu too, as display-only nodes: nothing touches
// them then.
//
// Use:
//
//   MenuItemImage* play = MenuItemImage::createWithSpriteFrameNames(
//       "playbtn.png", "", [](Ref*) { /* released over the button */ });
//   if (play) {
//       Menu* menu = Menu::create(play);   // the menu takes the touches over its items
//       menu->setPosition(960, 540);
//       play->setPosition(0, 0);           // items stand relative to the menu
//       layer->addChild(menu, 2);
//       play->setEnabled(false);           // its disabled image (if any); touches pass it by
//   }
#include "engine/scene/Node.h"

#include <functional>
#include <string>

namespace engine {

class Label;
class SpriteFrame;

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    static MenuItem* create();
    static MenuItem* create(const Callback& callback);
    ~MenuItem() override;

    bool init() override;
    bool initWithCallback(const Callback& callback);

    // Runs the callback with this item as sender, when enabled. The item is
    // kept alive for the length of the call.
    virtual void activate();
    // A touch holds the item / left it.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return _selected; }
    // A disabled item is neither selected nor activated.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setCallback(const Callback& callback) { _callback = callback; }
    bool hasCallback() const { return static_cast<bool>(_callback); }

    // The item's box in its parent's space (its bounding box).
    Rect rect() const { return getBoundingBox(); }
    // True when a design (world) point falls on the item's content box.
    bool containsWorldPoint(const Vec2& worldPoint) const;

protected:
    MenuItem();
    Callback _callback;
    bool _selected = false;
    bool _enabled = true;

private:
    // The world-to-node transform of the last hit test, kept while every node
    // from this one up to the root is the same with the same transform stamp:
    // menus are hit-tested on every touch and rarely move.
    const AffineTransform& worldToNode() const;
    static constexpr std::size_t kMaxKeptDepth = 8;
    struct KeptLink {
        const Node* node;
        std::uint64_t stamp;
    };
    mutable KeptLink _keptChain[kMaxKeptDepth];
    mutable std::size_t _keptDepth = 0;  // 0: nothing kept
    mutable AffineTransform _keptWorldToNode;
};

// An item shown by nodes (usually sprites): a normal image, an image while
// held and one while disabled. Without a pressed image, the normal image is
// shown tinted grey (128, 128, 128) while held. Without a disabled image,
// the normal one shows. The images are children placed at the item's
// bottom-left corner; the item's size is the normal image's size.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, const Callback& callback = nullptr);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const Callback& callback = nullptr);
    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                              const Callback& callback);

    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // The tint of the normal image while held when there is no pressed image.
    static constexpr Color3B kPressedTint{128, 128, 128};

protected:
    MenuItemSprite() = default;
    void replaceImage(Node*& slot, Node* image, int z);
    void updateImagesVisibility();
    Node* _normalImage = nullptr;    // children of the item
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
    bool _tintedNormal = false;
    Color3B _normalColorBeforeTint;
};

// A sprite item made from image files or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    // Image files (an empty name: no such image). Null, logged, when the
    // normal image cannot be loaded.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const Callback& callback = nullptr);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const Callback& callback = nullptr);
    // Frames of the sprite-frame cache (an empty name: no such image).
    static MenuItemImage* createWithSpriteFrameNames(const std::string& normalFrame, const std::string& selectedFrame,
                                                     const Callback& callback = nullptr);
    bool initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                       const std::string& disabledFile, const Callback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
};

// An item shown by a label (or any node). While held it is shown tinted
// grey (128, 128, 128); disabled, in the disabled colour. The label becomes
// a child at the item's bottom-left corner; the item takes the place the
// label had (its position and anchor) and the label's scaled size.
class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* label, const Callback& callback = nullptr);
    bool initWithLabel(Node* label, const Callback& callback);

    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    // Sets the text when the label is a Label, and resizes the item.
    void setString(const std::string& text);
    std::string getString() const;
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    const Color3B& getDisabledColor() const { return _disabledColor; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    void updateSize();
    Node* _label = nullptr;  // child of the item
    Color3B _labelColor = Color3B::WHITE;
    Color3B _disabledColor{126, 126, 126};
};

}  // namespace engine
