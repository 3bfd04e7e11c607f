#include "engine/scene/Menu.h"

#include "engine/app/Director.h"
#include "engine/events/Touch.h"
#include "engine/render/Clipping.h"
#include "engine/scene/MenuItem.h"

#include <typeinfo>
#include <vector>

namespace engine {

Menu* Menu::createWithItem(MenuItem* item) { return createWithArray({item}); }

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    return engine::create(new Menu(), &Menu::initWithArray, items);
}

Menu::~Menu() = default;

bool Menu::init() { return initWithArray({}); }

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;
    Size win = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(win);
    setPosition(Vec2(win.width / 2, win.height / 2));
    int z = 0;
    for (MenuItem* item : items) {
        if (!item) break;  // the list ends at the first null
        addChild(item, z++);
    }
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    setTouchEnabled(true);
    return true;
}

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void Menu::alignItemsVerticallyWithPadding(float padding) {
    float height = -padding;
    for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2;
    for (Node* child : _children) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2;
    for (Node* child : _children) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2, 0));
        x += w + padding;
    }
}

namespace {

// The child as a menu item, or null. Whether a node is one depends on its
// class alone, so the answer is remembered per class: a menu asks about its
// children on every touch, and a dynamic_cast walks the class tree each time.
MenuItem* asMenuItem(Node* node) {
    struct Known {
        const std::type_info* type;
        bool isItem;
    };
    thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(*node);
    for (const Known& k : known)
        if (k.type == type) return k.isItem ? static_cast<MenuItem*>(node) : nullptr;
    auto* item = dynamic_cast<MenuItem*>(node);
    // Remembered only where a plain cast gives the same (MenuItem derives
    // from Node alone).
    if (!item || item == static_cast<MenuItem*>(node)) known.push_back(Known{type, item != nullptr});
    return item;
}

}  // namespace

MenuItem* Menu::itemForTouch(const Touch* touch) const {
    Vec2 point = touch->getLocation();
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = asMenuItem(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->containsWorldPoint(point) && isPointInsideClipping(item, point)) return item;
    }
    return nullptr;
}

void Menu::setSelectedItem(MenuItem* item) {
    if (item == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = item;
    if (_selectedItem) _selectedItem->selected();
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (!_enabled || !_visible || _tracking) return false;
    for (Node* n = _parent; n; n = n->getParent())
        if (!n->isVisible()) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    _tracking = true;
    _trackedTouch = touch->getID();
    setSelectedItem(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!_tracking || touch->getID() != _trackedTouch) return;
    setSelectedItem(itemForTouch(touch));
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!_tracking || touch->getID() != _trackedTouch) return;
    _tracking = false;
    MenuItem* item = _selectedItem;
    if (!item) return;
    // Keep the item while it runs: its callback may leave the screen.
    item->retain();
    setSelectedItem(nullptr);
    if (item->isEnabled() && item->containsWorldPoint(touch->getLocation())) item->activate();
    item->release();
}

void Menu::onTouchCancelled(Touch* touch, Event*) {
    if (!_tracking || touch->getID() != _trackedTouch) return;
    _tracking = false;
    setSelectedItem(nullptr);
}

void Menu::onExit() {
    // A touch held when the menu leaves the screen ends without activating.
    if (_tracking) {
        _tracking = false;
        setSelectedItem(nullptr);
    }
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    if (child && child == _selectedItem) {
        _tracking = false;
        setSelectedItem(nullptr);
    }
    Layer::removeChild(child, cleanup);
}

}  // namespace engine
