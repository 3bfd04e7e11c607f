/*
 * Shows a movable inner container through a fixed view, with drag, glide, spring-back and timed
 * scrolling, plus a vertical scroll bar. Children added to the view are handed to the container,
 * so scrolling is just a change of the container's position. With y pointing up, that position
 * runs from view height minus container height (top of the content showing) to 0 (bottom showing).
 * Touches, whether on the view itself or passed on from a widget inside it, go through
 * dragBegan(), dragMoved() and dragEnded(), which leave a velocity behind. update() then advances
 * the clock, plays out the motion and refreshes the bar.
 */
#include "engine/ui/ScrollView.h"

#include "engine/events/Touch.h"
#include "engine/scene/Layer.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
constexpr float kBounceBackRate = 12;      // per second, share of the overshoot undone
constexpr float kInertiaDecay = 0.02f;     // speed left after one second of gliding
constexpr float kMinGlideSpeed = 20;       // units per second below which gliding stops
constexpr float kOvershootResistance = 0.5f;
}  // namespace

ScrollView::ScrollView() = default;
ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Widget::init()) return false;
    // The container's bottom-left anchor at the origin is what makes its position double as the
    // scroll offset used in all the range arithmetic below.
    _inner = Widget::create();
    _inner->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    _inner->setPosition(Vec2::ZERO);
    // Called on Node explicitly, because this class's own addChild() would try to put the
    // container inside itself. The z-orders 0, 1 and 2 keep the bar above the content.
    Node::addChild(_inner, 0);
    _track = LayerColor::create(Color4B(255, 255, 255, 45), kScrollBarWidth, 0);
    _thumb = LayerColor::create(Color4B(255, 255, 255, 200), kScrollBarWidth, 0);
    if (_track) Node::addChild(_track, 1);
    if (_thumb) Node::addChild(_thumb, 2);
    updateScrollBar();
    setTouchEnabled(true);
    // Without the per-frame update nothing glides, springs back or auto-scrolls, and the drag
    // clock stands still.
    scheduleUpdate();
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // The container does not exist until init() has made it; a call before that only sets the
    // view's own size.
    if (!_inner) return;
    Size inner = _inner->getContentSize();
    // The container is never smaller than the view: a view of 500 over a container of 300 raises
    // it to 500, and a container of 2000 stays as it is.
    _inner->setContentSize(Size(std::max(inner.width, size.width), std::max(inner.height, size.height)));
    jumpToTop();
    updateScrollBar();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    Size view = _contentSize;
    _inner->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    jumpToTop();
    updateScrollBar();
}

const Size& ScrollView::getInnerContainerSize() const { return _inner->getContentSize(); }

// The position is not clamped. One outside the range is drawn back by the spring in
// stepScrolling(), and a timed scroll still running overwrites it on its next step.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    _inner->setPosition(position);
    updateScrollBar();
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    _scrollBarEnabled = enabled;
    updateScrollBar();
}

void ScrollView::updateScrollBar() {
    if (!_inner || !_track || !_thumb) return;
    const float view = _contentSize.height, inner = _inner->getContentSize().height;
    const float trackHeight = view - 2 * kScrollBarMargin;
    // These conditions also protect the arithmetic below: a container taller than the view keeps
    // the division by the scroll range away from zero, and a track longer than the smallest thumb
    // keeps the clamp's bounds in order.
    const bool shown = _scrollBarEnabled && inner > view + 0.5f && trackHeight > kScrollBarMinThumb;
    _track->setVisible(shown);
    _thumb->setVisible(shown);
    if (!shown) return;
    const float x = _contentSize.width - kScrollBarInset - kScrollBarWidth;
    _track->setContentSize(Size(kScrollBarWidth, trackHeight));
    _track->setPosition(Vec2(x, kScrollBarMargin));
    // The thumb is to the track as the view is to the container; its travel
    // follows the container from its top end (thumb at the top) to its bottom end.
    const float thumb = std::clamp(trackHeight * view / inner, kScrollBarMinThumb, trackHeight);
    // For a view of 500 and a container of 2000 this is -1500. At position -375, along is 1125 /
    // 1500 = 0.75, so the thumb has gone three quarters of its way down. The clamp holds the thumb
    // at the track's end while the content is past its own.
    const float lowest = view - inner;  // container position at the top end
    const float along = std::clamp((_inner->getPositionY() - lowest) / (0 - lowest), 0.0f, 1.0f);
    _thumb->setContentSize(Size(kScrollBarWidth, thumb));
    _thumb->setPosition(Vec2(x, kScrollBarMargin + (trackHeight - thumb) * (1 - along)));
}

const Vec2& ScrollView::getInnerContainerPosition() const { return _inner->getPosition(); }

Rect ScrollView::getClippingRectInWorld() const {
    return getNodeToWorldTransform().applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

// The lowest allowed position on each axis. A view of 500 over a container of 2000 gives -1500;
// capping at 0 keeps it from exceeding maxPosition(), which the clamps that use it rely on.
Vec2 ScrollView::minPosition() const {
    Size inner = _inner->getContentSize();
    return Vec2(std::min(0.0f, _contentSize.width - inner.width), std::min(0.0f, _contentSize.height - inner.height));
}

Vec2 ScrollView::maxPosition() const { return Vec2::ZERO; }

// Besides limiting a position, this serves as the test for overshoot: a point that comes back
// changed lies past an end.
Vec2 ScrollView::clampPosition(Vec2 p) const {
    Vec2 lo = minPosition(), hi = maxPosition();
    return Vec2(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y));
}

// Drops any timed scroll and glide first, since either would carry the content away again on the
// next update. The horizontal position is kept, only brought into range.
void ScrollView::jumpToTop() {
    _autoScrolling = false;
    _velocity = Vec2::ZERO;
    Vec2 p = _inner->getPosition();
    _inner->setPosition(Vec2(std::clamp(p.x, minPosition().x, 0.0f), minPosition().y));
    updateScrollBar();
}

void ScrollView::jumpToBottom() {
    _autoScrolling = false;
    _velocity = Vec2::ZERO;
    Vec2 p = _inner->getPosition();
    _inner->setPosition(Vec2(std::clamp(p.x, minPosition().x, 0.0f), 0));
    updateScrollBar();
}

void ScrollView::jumpToPercentVertical(float percent) {
    _autoScrolling = false;
    _velocity = Vec2::ZERO;
    float share = std::clamp(percent, 0.0f, 100.0f) / 100;
    Vec2 p = _inner->getPosition();
    // 0 percent is the top and 100 the bottom. With a range of -1500 to 0, 25 percent gives -1500
    // * 0.75 = -1125.
    _inner->setPosition(Vec2(p.x, minPosition().y * (1 - share)));
    updateScrollBar();
}

void ScrollView::scrollToTop(float seconds, bool attenuated) {
    startAutoScroll(Vec2(_inner->getPositionX(), minPosition().y), seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    startAutoScroll(Vec2(_inner->getPositionX(), 0), seconds, attenuated);
}

void ScrollView::startAutoScroll(const Vec2& target, float seconds, bool attenuated) {
    // A zero or negative duration places the content at once, which also keeps stepScrolling()
    // from dividing by zero.
    if (seconds <= 0) {
        _inner->setPosition(target);
        _autoScrolling = false;
        updateScrollBar();
        return;
    }
    _autoScrolling = true;
    _autoStart = _inner->getPosition();
    _autoTarget = target;
    _autoDuration = seconds;
    _autoElapsed = 0;
    _autoAttenuated = attenuated;
    // A glide left over from an earlier drag must not resume once the timed scroll ends.
    _velocity = Vec2::ZERO;
}

// Children land in the container, so their positions are relative to the content and they scroll
// with it.
void ScrollView::addChild(Node* child) { _inner->addChild(child); }
void ScrollView::addChild(Node* child, int localZOrder) { _inner->addChild(child, localZOrder); }
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _inner->addChild(child, localZOrder, tag); }
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _inner->addChild(child, localZOrder, name);
}

// Callers see the container's children as the view's own, so those are looked for first. The
// container itself is silently refused, as nearly every method here dereferences it; anything else
// goes to Node.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child && child != _inner && child->getParent() == _inner) _inner->removeChild(child, cleanup);
    else if (child != _inner) Node::removeChild(child, cleanup);
}

// Empties the container only; the container and the scroll bar stay.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _inner->removeAllChildrenWithCleanup(cleanup); }

Node* ScrollView::getChildByTagInContainer(int tag) const { return _inner->getChildByTag(tag); }

// ---- dragging ---------------------------------------------------------------

void ScrollView::dragBegan(const Vec2& worldPoint) {
    // A press catches moving content: timed scroll and glide stop here, and while _pressed is set
    // stepScrolling() does not spring back either. Dragging starts only once dragMoved() sees
    // enough movement.
    _pressed = true;
    _dragging = false;
    _autoScrolling = false;
    _velocity = Vec2::ZERO;
    _pressPoint = _lastPoint = worldPoint;
    _lastMoveTime = _clock;
}

void ScrollView::dragMoved(const Vec2& worldPoint) {
    if (!_pressed) return;
    // Both points are converted to the view's own space, so the threshold and the movement are in
    // its units even when the view is scaled on screen.
    Vec2 from = convertToNodeSpace(_pressPoint), to = convertToNodeSpace(worldPoint);
    Vec2 moved = to - from;
    // Only movement along the scroll direction counts, so a sideways swipe does not start a
    // vertical scroll. With no direction the distance stays 0 and a drag never starts.
    float along = _direction == Direction::VERTICAL     ? std::fabs(moved.y)
                  : _direction == Direction::HORIZONTAL ? std::fabs(moved.x)
                  : _direction == Direction::BOTH       ? moved.length()
                                                        : 0.0f;
    // Once set, this holds until release, even if the finger returns to where it pressed.
    if (!_dragging && along > kScrollThreshold) _dragging = true;
    if (_dragging) {
        // Measured from the last point, not from the press, so the content does not jump by the
        // threshold distance when the drag starts.
        Vec2 delta = convertToNodeSpace(worldPoint) - convertToNodeSpace(_lastPoint);
        moveInnerBy(delta, _bounceEnabled);
        // The clock advances only in update(), so several moves within one frame see no time pass.
        // The floor avoids dividing by zero: 10 units in such a move count as 1200 units per
        // second.
        double dt = std::max(1.0 / 120, _clock - _lastMoveTime);
        Vec2 speed = delta / static_cast<float>(dt);
        // A moving average keeps the release speed steady when moves come in bursts.
        _velocity = _velocity * 0.5f + speed * 0.5f;
        _lastMoveTime = _clock;
    }
    _lastPoint = worldPoint;
}

void ScrollView::dragEnded() {
    // An end without a press, or a second end for the same press, changes nothing.
    if (!_pressed) return;
    _pressed = false;
    if (!_dragging || !_inertiaEnabled) _velocity = Vec2::ZERO;
    // A drag that paused before release glides no more.
    if (_clock - _lastMoveTime > 0.1) _velocity = Vec2::ZERO;
    _dragging = false;
}

// Shared by dragging and gliding. Movement across the scroll direction is dropped here, so callers
// may pass a full two-axis delta.
void ScrollView::moveInnerBy(Vec2 delta, bool allowOvershoot) {
    if (_direction == Direction::VERTICAL) delta.x = 0;
    else if (_direction == Direction::HORIZONTAL) delta.y = 0;
    else if (_direction == Direction::NONE) return;
    Vec2 p = _inner->getPosition();
    Vec2 clamped = clampPosition(p);
    if (allowOvershoot) {
        // Past an end the container follows the finger at half speed.
        if (p.x != clamped.x || clampPosition(p + delta).x != p.x + delta.x) delta.x *= kOvershootResistance;
        // Each axis is tested alone, and the whole step is halved if it starts or would end
        // outside the range. At -10 with a limit of 0, a step of 30 becomes 15 and lands at 5.
        if (p.y != clamped.y || clampPosition(p + delta).y != p.y + delta.y) delta.y *= kOvershootResistance;
        _inner->setPosition(p + delta);
    } else {
        _inner->setPosition(clampPosition(p + delta));
    }
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // When the base widget declines the touch, no drag state is set up.
    if (!Widget::onTouchBegan(touch, event)) return false;
    dragBegan(touch->getLocation());
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    dragMoved(touch->getLocation());
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    dragEnded();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    dragEnded();
}

// Handles touches that began on a widget inside the container, so that a drag starting on a
// button, say, can still scroll the view.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (!_enabled || !_touchEnabled) return;
    switch (type) {
    case TouchEventType::BEGAN:
        dragBegan(touch->getLocation());
        break;
    case TouchEventType::MOVED: {
        dragMoved(touch->getLocation());
        // From now on the drag belongs to the view, not to the widget under it.
        if (_dragging && sender != this) sender->cancelTouch();
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        dragEnded();
        break;
    }
}

void ScrollView::update(float dt) {
    // Drag speeds and the pause before release are measured on this clock, which is built from
    // frame times rather than real time, so a fixed step gives repeatable scrolling.
    _clock += dt;
    stepScrolling(dt);
    // Dragging and the steps above move the container without touching the bar, so it catches up
    // here once per frame.
    updateScrollBar();
}

// One kind of motion rules at a time: a timed scroll first, then a held finger, which freezes
// everything, and only then glide and spring-back.
void ScrollView::stepScrolling(float dt) {
    if (_autoScrolling) {
        _autoElapsed += dt;
        float t = std::min(1.0f, _autoElapsed / _autoDuration);
        // The attenuated curve starts fast and slows towards the target: halfway through the time
        // it has covered 1 - 0.5 cubed = 0.875 of the distance. Both curves reach exactly 1 at the
        // end.
        float eased = _autoAttenuated ? 1 - (1 - t) * (1 - t) * (1 - t) : t;
        _inner->setPosition(_autoStart + (_autoTarget - _autoStart) * eased);
        if (t >= 1) _autoScrolling = false;
        return;
    }
    if (_pressed) return;
    if (_velocity.x != 0 || _velocity.y != 0) {
        Vec2 before = _inner->getPosition();
        moveInnerBy(_velocity * dt, _bounceEnabled);
        // Raising the decay to the power of dt makes the slowdown independent of the frame rate.
        // At 60 frames per second each frame keeps about 0.937 of the speed, which leaves 0.02
        // after a second.
        _velocity = _velocity * std::pow(kInertiaDecay, dt);
        Vec2 p = _inner->getPosition();
        // The glide ends when it is slow, has passed an end, or did not move at all, as happens at
        // a limit with bounce off. Past an end, the spring below takes over in this same call.
        if (_velocity.length() < kMinGlideSpeed || clampPosition(p) != p || p == before) _velocity = Vec2::ZERO;
    }
    // Spring back from past the ends.
    Vec2 p = _inner->getPosition();
    Vec2 target = clampPosition(p);
    if (target != p) {
        // At 1/60 s the share is 0.2, so an overshoot of 100 shrinks to 80, then 64. The cap at 1
        // keeps a long frame from throwing the content beyond the target.
        float share = std::min(1.0f, kBounceBackRate * dt);
        Vec2 next = p + (target - p) * share;
        // The remaining distance only ever shrinks by a share, so the last half unit is closed in
        // one step to let the motion finish.
        if ((target - next).length() < 0.5f) next = target;
        _inner->setPosition(next);
    }
}

}  // namespace engine::ui
