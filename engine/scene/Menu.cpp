#include "engine/scene/Menu.h"

#include "engine/app/Director.h"
#include "engine/events/Touch.h"
#include "engine/render/Clipping.h"
#include "engine/scene/MenuItem.h"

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

MenuItem* Menu::itemForTouch(const Touch* touch) const {
    Vec2 point = touch->getLocation();
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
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
