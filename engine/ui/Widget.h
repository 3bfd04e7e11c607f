#pragma once
// Base of the UI widgets: a node that takes touches over its content box and
// reports them as BEGAN, MOVED, ENDED (released over the widget) or CANCELED
// (released elsewhere, or taken over by a scrolling container).
//
// A touch-enabled widget claims and swallows every touch that begins on it,
// also without a listener of its own, so a widget can block touches to what
// lies below it. Disabled or not touchable widgets claim nothing. Hidden
// widgets, and points cut off by a clipping ancestor, are not hit.
//
// Widgets cascade their colour and opacity to their children, so tinting or
// fading a button tints or fades its image, title and whatever it holds.
#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Node.h"

#include <functional>

namespace engine {
class Event;
}  // namespace engine

namespace engine::ui {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    // Where a texture name is looked up: an image file, or the sprite-frame cache.
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    using TouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;

    ZK_CREATE_FUNC(Widget)
    ~Widget() override;
    bool init() override;

    // Disabled: shows its disabled look and takes no touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // Not touchable: looks normal but takes no touches (they pass through).
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Pressed look on or off (the touch sets it while it is over the widget).
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    // Pass touches on to a scrolling ancestor, so dragging on a widget inside
    // a scroll view scrolls it. On by default.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    void addTouchEventListener(const TouchCallback& callback) { _touchCallback = callback; }
    // Called on ENDED, after the touch listener.
    void addClickEventListener(const ClickCallback& callback) { _clickCallback = callback; }
    // True when a touch or click listener is set (a press does something).
    bool hasListener() const { return _touchCallback || _clickCallback; }

    // True when the world point is on the content box and not clipped away.
    virtual bool hitTest(const Vec2& worldPoint) const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Containers (the scroll view) see the touches of the widgets inside
    // them; other widgets pass them on upwards. A container that takes the
    // touch over calls cancelTouch() on the sender.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);
    // The touch in progress ends as CANCELED when it is released.
    void cancelTouch();
    // The nearest widget ancestor, or null.
    Widget* getWidgetParent() const;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

protected:
    Widget();
    // Widgets change their look here.
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void updatePressState();
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    void sendTouchEvent(TouchEventType type);

    bool _enabled = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _touchCancelled = false;
    bool _touching = false;
    Vec2 _touchBeganPosition, _touchMovePosition, _touchEndPosition;
    TouchCallback _touchCallback;
    ClickCallback _clickCallback;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
};

}  // namespace engine::ui
