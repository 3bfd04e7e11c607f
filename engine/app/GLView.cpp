/*
 * Maps a design coordinate space onto a pixel frame and turns platform input into dispatched
 * engine events. Changes of frame size, design size or policy go through updateScale(), which sets
 * the scales and viewport that the conversions read. Touch input is shown to the observer in raw
 * frame pixels; dispatchTouch() then converts it, updates the list of live touches and sends the
 * event. Listeners run inside that call and may call back into the view, so the list is settled
 * before the event goes out.
 */
#include "engine/app/GLView.h"

#include "engine/app/Director.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

#include <algorithm>

namespace engine {

namespace {
enum Phase { BEGAN, MOVED, ENDED, CANCELLED };
}

GLView* GLView::create(const std::string& name) { return createWithFrameSize(name, Size(1920, 1080)); }

// The creating reference is given up through autorelease, so a caller that keeps the view needs a
// reference of its own.
GLView* GLView::createWithFrameSize(const std::string& name, const Size& frameSize) {
    auto* view = new GLView();
    view->_name = name;
    view->setFrameSize(frameSize.width, frameSize.height);
    view->autorelease();
    return view;
}

GLView::~GLView() = default;

void GLView::setFrameSize(float width, float height) {
    // The observer is told before the field changes, so while it runs getFrameSize() still returns
    // the old size.
    if (_observer) _observer->onFrameSize(width, height);
    _frameSize = Size(width, height);
    updateScale();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // These sizes become divisors in updateScale(), so a zero or negative one makes the whole call
    // a no-op, policy included.
    if (width <= 0 || height <= 0) return;
    _designSize = Size(width, height);
    _designSet = true;
    if (!_policyForced) _policy = policy;
    updateScale();
}

void GLView::forceResolutionPolicy(ResolutionPolicy policy) {
    // Nothing in the class clears this flag again, so later policies passed to
    // setDesignResolutionSize() are ignored.
    _policyForced = true;
    _policy = policy;
    updateScale();
}

const Size& GLView::getDesignResolutionSize() const { return _designSet ? _designSize : _frameSize; }

void GLView::updateScale() {
    const Size& design = getDesignResolutionSize();
    if (design.width <= 0 || design.height <= 0) return;
    // With a 1920 x 1080 frame and a 960 x 640 design the scales start as 2 and 1.6875. EXACT_FIT
    // keeps both, NO_BORDER uses 2 for both axes and SHOW_ALL uses 1.6875.
    _scaleX = _frameSize.width / design.width;
    _scaleY = _frameSize.height / design.height;
    if (_policy == ResolutionPolicy::NO_BORDER) _scaleX = _scaleY = std::max(_scaleX, _scaleY);
    if (_policy == ResolutionPolicy::SHOW_ALL) _scaleX = _scaleY = std::min(_scaleX, _scaleY);
    float w = design.width * _scaleX, h = design.height * _scaleY;
    // Centres the scaled design area. In that example NO_BORDER gives 1920 x 1280 at y -100, so
    // 100 pixels are cut off at top and bottom; SHOW_ALL gives 1620 x 1080 at x 150, leaving side
    // borders.
    _viewPort = Rect((_frameSize.width - w) / 2, (_frameSize.height - h) / 2, w, h);
}

Size GLView::getVisibleSize() const {
    const Size& design = getDesignResolutionSize();
    // Only NO_BORDER pushes part of the design area outside the frame. At scale 2 the 960 x 640
    // design shows 960 x 540, and getVisibleOrigin() returns (0, 50).
    if (_policy == ResolutionPolicy::NO_BORDER)
        return Size(std::min(design.width, _frameSize.width / _scaleX), std::min(design.height, _frameSize.height / _scaleY));
    return design;
}

Vec2 GLView::getVisibleOrigin() const {
    const Size& design = getDesignResolutionSize();
    Size visible = getVisibleSize();
    return Vec2((design.width - visible.width) / 2, (design.height - visible.height) / 2);
}

Vec2 GLView::convertFrameToDesign(const Vec2& framePoint) const {
    const Size& design = getDesignResolutionSize();
    float x = (framePoint.x - _viewPort.origin.x) / _scaleX;
    float yDown = (framePoint.y - _viewPort.origin.y) / _scaleY;
    // yDown counts from the top of the design area, so the subtraction flips the axis. In the
    // NO_BORDER example frame point (0, 0) has yDown 50 and design y 590, the top of the visible
    // part.
    return Vec2(x, design.height - yDown);
}

Vec2 GLView::convertDesignToFrame(const Vec2& designPoint) const {
    const Size& design = getDesignResolutionSize();
    return Vec2(designPoint.x * _scaleX + _viewPort.origin.x, (design.height - designPoint.y) * _scaleY + _viewPort.origin.y);
}

Touch* GLView::touchAt(int id) const {
    for (const auto& [touchId, touch] : _touches)
        if (touchId == id) return touch.get();
    return nullptr;
}

void GLView::insertTouch(int id, Touch* touch) {
    // Finds the first entry whose id is not below the new one, which keeps the list sorted and
    // lets an id already present be overwritten instead of listed twice.
    auto it = std::lower_bound(_touches.begin(), _touches.end(), id,
                               [](const auto& entry, int key) { return entry.first < key; });
    if (it != _touches.end() && it->first == id)
        it->second = touch;
    else
        _touches.emplace(it, id, RefPtr<Touch>(touch));
}

void GLView::eraseTouch(int id) {
    for (auto it = _touches.begin(); it != _touches.end(); ++it) {
        if (it->first != id) continue;
        // Released once no longer held, so its destructor finds a consistent list.
        RefPtr<Touch> held = std::move(it->second);
        _touches.erase(it);
        return;
    }
}

void GLView::dispatchTouch(int id, const Vec2& framePoint, int phase) {
    Vec2 design = convertFrameToDesign(framePoint);
    RefPtr<Touch> touch = touchAt(id);  // alive through the dispatch whatever the listeners do
    if (phase == BEGAN) {
        if (touch) {
            // The platform lost the end of the previous touch with this id.
            RefPtr<Touch> old = std::move(touch);
            // Taken off the list before the cancel event, so listeners no longer find the old
            // touch under this id. No new position is set on it, so the event carries its last
            // one.
            eraseTouch(id);
            EventTouch cancel(EventTouch::EventCode::CANCELLED, old.get());
            Director::getInstance()->getEventDispatcher()->dispatchEvent(&cancel);
        }
        touch = new Touch();
        touch->release();  // the holder's reference is the one left
        touch->setTouchInfo(id, design, framePoint, true);
        // Listed before the event goes out, so a listener that calls cancelAllTouches() reaches
        // this touch too.
        insertTouch(id, touch);
    } else {
        if (!touch) return;  // a move or end without its start
        touch->setTouchInfo(id, design, framePoint, false);
    }
    EventTouch::EventCode code = phase == BEGAN   ? EventTouch::EventCode::BEGAN
                                 : phase == MOVED ? EventTouch::EventCode::MOVED
                                 : phase == ENDED ? EventTouch::EventCode::ENDED
                                                  : EventTouch::EventCode::CANCELLED;
    if (phase == ENDED || phase == CANCELLED) {
        // Off the list before the dispatch, so a listener calling cancelAllTouches() does not
        // cancel this touch a second time; the local reference keeps it alive for the event.
        if (touchAt(id) == touch) eraseTouch(id);
    }
    EventTouch event(code, touch.get());
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::handleTouchBegan(int id, const Vec2& framePoint) {
    if (_observer) _observer->onTouch(InputObserver::TouchPhase::BEGAN, id, framePoint);
    dispatchTouch(id, framePoint, BEGAN);
}
void GLView::handleTouchMoved(int id, const Vec2& framePoint) {
    // The observer hears of the call before dispatchTouch() filters it, so it also receives moves
    // for ids that are not down.
    if (_observer) _observer->onTouch(InputObserver::TouchPhase::MOVED, id, framePoint);
    dispatchTouch(id, framePoint, MOVED);
}
void GLView::handleTouchEnded(int id, const Vec2& framePoint) {
    if (_observer) _observer->onTouch(InputObserver::TouchPhase::ENDED, id, framePoint);
    dispatchTouch(id, framePoint, ENDED);
}
void GLView::handleTouchCancelled(int id, const Vec2& framePoint) {
    if (_observer) _observer->onTouch(InputObserver::TouchPhase::CANCELLED, id, framePoint);
    dispatchTouch(id, framePoint, CANCELLED);
}

void GLView::cancelAllTouches() {
    // Each cancel erases from _touches and runs listeners, which would invalidate a loop over the
    // list itself, so ids and positions are copied first. An id that a listener has ended
    // meanwhile is dropped in dispatchTouch().
    std::vector<std::pair<int, Vec2>> live;
    for (const auto& [id, touch] : _touches) live.emplace_back(id, touch->getLocationInView());
    for (auto& [id, point] : live) handleTouchCancelled(id, point);
}

void GLView::handleKeyPressed(KeyCode key) {
    if (_observer) _observer->onKey(true, key);
    EventKeyboard event(key, true);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

void GLView::handleKeyReleased(KeyCode key) {
    if (_observer) _observer->onKey(false, key);
    EventKeyboard event(key, false);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace engine
