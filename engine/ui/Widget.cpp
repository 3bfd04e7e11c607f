/*
 * Tracks one touch at a time on a node and turns it into press looks, listener calls and events
 * for the containers above. onTouchBegan() claims the touch and sets _touching; the later handlers
 * ignore touches while it is unset. Each step is offered to the ancestors before the widget's own
 * listeners run, so a container can cancel the touch first. The highlight doubles as the record of
 * whether the touch was last over the widget, which decides between ENDED and CANCELED.
 */
#include "engine/ui/Widget.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/Touch.h"
#include "engine/render/Clipping.h"

namespace engine::ui {

Widget::Widget() {
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
    _cascadeOpacity = true;
    _cascadeColor = true;
}

// The node's destructor unregisters the listener; here only our reference goes.
Widget::~Widget() = default;

bool Widget::init() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

void Widget::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (!enabled) {
        _highlighted = false;
        // A touch in progress then ends as CANCELED, even if the widget is enabled again before
        // release.
        if (_touching) _touchCancelled = true;
    }
    updatePressState();
}

void Widget::setTouchEnabled(bool enabled) {
    _touchEnabled = enabled;
    // The listener is made on the first enabling and afterwards just switched on and off, so a
    // widget that was never touchable has none.
    if (!_touchListener && enabled) {
        auto* listener = EventListenerTouchOneByOne::createForwardingTo(this, _swallowTouches);
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
        _touchListener = listener;
    }
    if (_touchListener) _touchListener->setEnabled(enabled);
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    updatePressState();
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

void Widget::updatePressState() {
    // Disabled wins over highlighted.
    if (!_enabled) onPressStateChangedToDisabled();
    else if (_highlighted) onPressStateChangedToPressed();
    else onPressStateChangedToNormal();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    if (!Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local)) return false;
    return isPointInsideClipping(this, worldPoint);
}

Widget* Widget::getWidgetParent() const {
    // Plain nodes in between are skipped, so they don't cut a widget off from its container.
    for (Node* n = _parent; n; n = n->getParent())
        if (auto* w = dynamic_cast<Widget*>(n)) return w;
    return nullptr;
}

void Widget::cancelTouch() {
    if (!_touching) return;
    // _touching stays set, so the widget still receives the release and reports it as CANCELED.
    _touchCancelled = true;
    setHighlighted(false);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    // Plain widgets pass what they see on to the container above them.
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch) {
    if (!_propagateTouchEvents) return;
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, this, touch);
}

void Widget::sendTouchEvent(TouchEventType type) {
    if (_touchCallback) {
        // A handler may set another listener, which would destroy the function while it runs; the
        // copy keeps it alive.
        TouchCallback callback = _touchCallback;
        callback(this, type);
    }
    if (type == TouchEventType::ENDED && _clickCallback) {
        ClickCallback callback = _clickCallback;
        callback(this);
    }
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // Testing _touching turns away a second finger while the first is down.
    if (!_enabled || !_touchEnabled || _touching || !isVisibleInTree()) return false;
    Vec2 point = touch->getLocation();
    if (!hitTest(point)) return false;
    // Widgets inside a disabled widget take no touches either.
    for (Widget* w = getWidgetParent(); w; w = w->getWidgetParent())
        if (!w->isEnabled()) return false;
    retain();  // a handler may remove this widget
    _touchBeganPosition = _touchMovePosition = point;
    _touching = true;
    _touchCancelled = false;
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, touch);
    sendTouchEvent(TouchEventType::BEGAN);
    release();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (!_touching) return;
    retain();
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it, unless the touch
    // was cancelled.
    if (!_touchCancelled) setHighlighted(hitTest(_touchMovePosition));
    // Sent even after a cancel, because the container that took over needs the remaining moves. It
    // may also cancel right here, so the flag is tested again below.
    propagateTouchEvent(TouchEventType::MOVED, touch);
    if (!_touchCancelled) sendTouchEvent(TouchEventType::MOVED);
    release();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (!_touching) return;
    retain();
    _touchEndPosition = touch->getLocation();
    _touching = false;
    propagateTouchEvent(TouchEventType::ENDED, touch);
    // Read after the ancestors have seen the release and before the highlight is cleared;
    // setHighlighted(false) first would turn every release into CANCELED.
    bool released = _highlighted && !_touchCancelled && _enabled;
    setHighlighted(false);
    _touchCancelled = false;
    sendTouchEvent(released ? TouchEventType::ENDED : TouchEventType::CANCELED);
    release();
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    if (!_touching) return;
    retain();
    _touchEndPosition = touch->getLocation();
    _touching = false;
    _touchCancelled = false;
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, touch);
    sendTouchEvent(TouchEventType::CANCELED);
    release();
}

}  // namespace engine::ui
