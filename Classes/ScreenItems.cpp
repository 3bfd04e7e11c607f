/*
 * Builds the small pieces of a menu screen so that missing art costs one item and not the whole
 * screen. A builder gives null when its sprite or item is null, and the next helper accepts that
 * null. A caller can therefore pass a frameItem result to menuWith, and that menu to addIfPresent,
 * without a check in between.
 */
#include "Classes/ScreenItems.h"

#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

namespace screen_items {

engine::MenuItemSprite* frameItem(const std::string& frame, PressedLook look,
                                  const engine::MenuItem::Callback& callback) {
    engine::Sprite* normal = engine::Sprite::createWithSpriteFrameName(frame);
    if (!normal) return nullptr;
    // Without a pressed image the engine tints the normal one; an untinted
    // copy keeps the item's look while it is held.
    engine::Sprite* pressed = engine::Sprite::createWithSpriteFrameName(frame);
    // The tint goes on the second sprite only, since colouring the first would grey the item at
    // rest as well.
    if (pressed && look == PressedLook::Tinted) pressed->setColor(engine::MenuItemSprite::kPressedTint);
    return engine::MenuItemSprite::create(normal, pressed, callback);
}

engine::Menu* menuWith(engine::MenuItem* item, const engine::Vec2& position) {
    if (!item) return nullptr;
    engine::Menu* menu = engine::Menu::create(item);
    if (menu) menu->setPosition(position);
    return menu;
}

engine::ui::Button* ninePatchPanel(const std::string& frame, const engine::Size& size) {
    engine::ui::Button* panel = engine::ui::Button::create(frame, "", "", engine::ui::Widget::TextureResType::PLIST);
    if (!panel) return nullptr;
    panel->setScale9Enabled(true);
    panel->setContentSize(size);
    return panel;
}

void addIfPresent(engine::Node* parent, engine::Node* child, int z) {
    if (child) parent->addChild(child, z);
}

}  // namespace screen_items
