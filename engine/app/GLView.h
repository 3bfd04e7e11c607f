#pragma once
// The view: the frame (window or offscreen surface) in pixels, the design
// resolution the game lays out in, and the conversion of input from frame
// pixels (origin top-left, y down) to design units (origin bottom-left, y
// up). The base class is headless; window backends derive from it.
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/Touch.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {


enum class ResolutionPolicy {
    // Stretch the design area over the whole frame in both directions
    // (aspect ratio not kept, nothing cut off, no borders).
    EXACT_FIT,
    // Keep the aspect ratio and fill the frame; the overflow is cut off.
    NO_BORDER,
    // Keep the aspect ratio and show everything; borders where needed.
    SHOW_ALL,
};

// Sees every input the view delivers to the engine, in order, before it is
// dispatched: for recording sessions to play them again.
class InputObserver {
public:
    enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };
    virtual ~InputObserver() = default;
    virtual void onTouch(TouchPhase phase, int id, const Vec2& framePoint) = 0;
    virtual void onKey(bool pressed, KeyCode key) = 0;
    virtual void onFrameSize(float width, float height) = 0;
    // The application sent to the background (true) or brought back.
    virtual void onApplicationState(bool background) = 0;
};

class GLView : public Ref {
public:
    // A headless view with a 1920 x 1080 frame.
    static GLView* create(const std::string& name);
    static GLView* createWithFrameSize(const std::string& name, const Size& frameSize);
    ~GLView() override;

    const std::string& getViewName() const { return _name; }
    virtual void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return _frameSize; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // A host that knows better than the game how its frame is to be filled
    // (a desktop window keeps the picture's proportions) fixes the policy
    // here; the game's own calls then change the design size only.
    void forceResolutionPolicy(ResolutionPolicy policy);
    // The frame size until a design resolution is set.
    const Size& getDesignResolutionSize() const;
    ResolutionPolicy getResolutionPolicy() const { return _policy; }
    // The part of the design area that shows, and its bottom-left corner.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Frame pixels per design unit.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Where the design area lands in the frame (pixels, top-left origin).
    Rect getViewPortRect() const { return _viewPort; }

    Vec2 convertFrameToDesign(const Vec2& framePoint) const;
    Vec2 convertDesignToFrame(const Vec2& designPoint) const;

    // Input from the platform, in frame pixels. Each call dispatches at once
    // through the director's event dispatcher.
    void handleTouchBegan(int id, const Vec2& framePoint);
    void handleTouchMoved(int id, const Vec2& framePoint);
    void handleTouchEnded(int id, const Vec2& framePoint);
    void handleTouchCancelled(int id, const Vec2& framePoint);
    void handleKeyPressed(KeyCode key);
    void handleKeyReleased(KeyCode key);
    // Ends every touch in progress as cancelled (say, when the app goes to the background).
    void cancelAllTouches();

    // Null to stop observing; the observer must outlive its use.
    void setInputObserver(InputObserver* observer) { _observer = observer; }
    InputObserver* getInputObserver() const { return _observer; }
    // Backends call these as they send the application to the background
    // and bring it back, so that observers see it.
    void noteApplicationState(bool background) {
        if (_observer) _observer->onApplicationState(background);
    }

    // Window backends: process platform events, present the frame, close.
    virtual void pollEvents() {}
    virtual void swapBuffers() {}
    virtual bool windowShouldClose() const { return false; }
    virtual void end() {}
    virtual bool isHeadless() const { return true; }

protected:
    GLView() = default;
    void updateScale();
    void dispatchTouch(int id, const Vec2& framePoint, int phase);

    std::string _name;
    Size _frameSize{1920, 1080};
    Size _designSize;
    bool _designSet = false;
    ResolutionPolicy _policy = ResolutionPolicy::EXACT_FIT;
    bool _policyForced = false;
    float _scaleX = 1, _scaleY = 1;
    Rect _viewPort{0, 0, 1920, 1080};
    // The touches down, by id in increasing order (a few at most, so a
    // vector: no allocation per touch once it has grown).
    std::vector<std::pair<int, RefPtr<Touch>>> _touches;
    Touch* touchAt(int id) const;
    void insertTouch(int id, Touch* touch);
    void eraseTouch(int id);
    InputObserver* _observer = nullptr;
};

// The engine calls its view "GLView"; View is the same thing.
using View = GLView;

}  // namespace engine
