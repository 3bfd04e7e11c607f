#pragma once
// A touchable holder of menu items. It fills the design area and, like a
// layer, is placed by its bottom-left corner; by default that corner is at
// the centre of the design area, so an item at (0, 0) shows at the centre
// and an item at (0, 0) of a menu placed at P shows at P.
//
// A touch that begins on an enabled, visible item is claimed (and
// swallowed): the item is selected while the touch is over it, the one under
// the touch follows it as it moves, and releasing over an item activates it.
// Items are tried topmost first. A disabled or hidden menu claims nothing.
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

#include <vector>

namespace engine {


class Menu : public Layer {
public:
    // Gap between items of alignItems...() without a padding.
    static constexpr float kDefaultPadding = 5;

    // Menu::create(a, b, nullptr) or Menu::create(a, b): items up to the
    // first null.
    template <class... Items>
    static Menu* create(Items... items) {
        return createWithArray(std::vector<MenuItem*>{static_cast<MenuItem*>(items)...});
    }
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    ~Menu() override;

    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);

    // Stacks the items from top to bottom (left to right), centred on the
    // menu's origin, with `padding` between neighbours.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The item a touch is holding now, or null.
    MenuItem* getSelectedItem() const { return _selectedItem; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;

protected:
    Menu() = default;
    // The topmost enabled, visible item under the touch, or null.
    MenuItem* itemForTouch(const Touch* touch) const;
    void setSelectedItem(MenuItem* item);

    bool _enabled = true;
    bool _tracking = false;
    int _trackedTouch = -1;
    RefPtr<MenuItem> _selectedItem;  // held while selected
};

}  // namespace engine
