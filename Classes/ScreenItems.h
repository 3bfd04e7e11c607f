#pragma once
// Small builders the menu screens share: a sprite-frame menu item with its
// pressed look, alone in a menu placed at a point, and the nine-slice panels
// drawn behind a screen's items.
#include "engine/base/Types.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"

#include <string>

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

namespace screen_items {

enum class PressedLook {
    Tinted,     // while held, a copy of the frame tinted grey (128, 128, 128)
    Unchanged,  // no pressed image: the item keeps its look while held
};

// A menu item showing the sprite frame; null, logged, when the frame is
// missing. A null callback makes a display-only item.
engine::MenuItemSprite* frameItem(const std::string& frame, PressedLook look,
                                  const engine::MenuItem::Callback& callback = nullptr);

// A menu holding only the item, its origin at the point; null when the
// item is null.
engine::Menu* menuWith(engine::MenuItem* item, const engine::Vec2& position);

// A button showing the sprite frame as a nine-slice image at the size, with
// no handler (it still takes the touches over its area); null, logged, when
// the frame is missing.
engine::ui::Button* ninePatchPanel(const std::string& frame, const engine::Size& size);

// Adds the node when it is not null (missing art is logged where it is
// loaded; the screen goes on without it).
void addIfPresent(engine::Node* parent, engine::Node* child, int z);

}  // namespace screen_items
