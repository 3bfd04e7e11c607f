#pragma once
// A scrolling window onto an inner container that is larger than the view.
// Children added to the scroll view go into the inner container; what falls
// outside the view is clipped (not drawn and not touchable).
//
// Dragging anywhere in the view scrolls the container along the scroll
// direction; a drag that starts on a widget inside (a row button) scrolls as
// well once it has moved a few units, and that widget's touch then ends as
// CANCELED. Released, the container keeps some speed and slows down; with
// bouncing it may be pulled past its ends and springs back. The container
// starts with its top edge at the top of the view.
//
// When the container is taller than the view, a thin indicator along the
// view's right edge (a faint track and a brighter thumb) shows that the view
// scrolls, how much of the container is in view and where.
#include "engine/render/Clipping.h"
#include "engine/ui/Widget.h"

namespace engine {
class LayerColor;
}

namespace engine::ui {

class ScrollView : public Widget, public ClippingRegion {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    // Moves shorter than this (design units) do not scroll.
    static constexpr float kScrollThreshold = 10;

    ZK_CREATE_FUNC(ScrollView)
    ~ScrollView() override;
    bool init() override;

    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    // The node the children live in; its size is at least the view's.
    Widget* getInnerContainer() const { return _inner; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Position of the container's bottom-left corner in the view.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }
    bool isClippingEnabled() const override { return _clippingEnabled; }
    Rect getClippingRectInWorld() const override;
    // The scroll indicator (on by default); shown only while there is something to scroll.
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    // The indicator's track and thumb, children of the view (their boxes in its coordinates).
    LayerColor* getScrollBarTrack() const { return _track; }
    LayerColor* getScrollBarThumb() const { return _thumb; }
    static constexpr float kScrollBarWidth = 8;
    // Inset from the view's right edge past the rim of a full-width row; from its top and bottom.
    static constexpr float kScrollBarInset = 18;
    static constexpr float kScrollBarMargin = 8;
    static constexpr float kScrollBarMinThumb = 24;  // shortest thumb

    // Jump at once, or glide over `seconds`.
    void jumpToTop();
    void jumpToBottom();
    void jumpToPercentVertical(float percent);  // 0 top .. 100 bottom
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    bool isScrolling() const { return _dragging || _autoScrolling; }

    // The view's size; the container grows to stay at least as big.
    void setContentSize(const Size& size) override;

    // Children go into the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The inner container's child (children live there).
    Node* getChildByTagInContainer(int tag) const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    void update(float dt) override;

protected:
    ScrollView();
    void dragBegan(const Vec2& worldPoint);
    void dragMoved(const Vec2& worldPoint);
    void dragEnded();
    void moveInnerBy(Vec2 delta, bool allowOvershoot);
    // Lowest and highest container positions that keep it covering the view.
    Vec2 minPosition() const;
    Vec2 maxPosition() const;
    Vec2 clampPosition(Vec2 p) const;
    void startAutoScroll(const Vec2& target, float seconds, bool attenuated);
    // One frame of gliding, auto-scrolling and springing back.
    void stepScrolling(float dt);
    // Sizes and places the indicator for the container's size and position.
    void updateScrollBar();

    Widget* _inner = nullptr;  // child of the view
    LayerColor* _track = nullptr;  // children of the view, over the container
    LayerColor* _thumb = nullptr;
    Direction _direction = Direction::VERTICAL;
    bool _bounceEnabled = false;
    bool _inertiaEnabled = true;
    bool _clippingEnabled = true;
    bool _scrollBarEnabled = true;

    bool _dragging = false;       // the touch is scrolling the view
    bool _pressed = false;        // a touch is down (on the view or a child)
    Vec2 _pressPoint, _lastPoint; // world points
    Vec2 _velocity;               // units per second, while gliding
    double _lastMoveTime = 0;
    bool _autoScrolling = false;
    Vec2 _autoStart, _autoTarget;
    float _autoDuration = 0, _autoElapsed = 0;
    bool _autoAttenuated = true;
    double _clock = 0;            // seconds of update() since creation
};

}  // namespace engine::ui
