#pragma once
// A full-screen node that screens derive from, with optional built-in touch
// and Back-key handling forwarded to virtual methods; and a coloured variant.
#include "engine/base/RefPtr.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Node.h"

namespace engine {

class Event;

class Layer : public Node {
public:
    ZK_CREATE_FUNC(Layer)
    ~Layer() override;
    // Sets the content size to the design size; positioned by its bottom-left
    // corner, scaled and rotated about its centre.
    bool init() override;

    // Registers (once) a one-by-one touch listener with this layer's scene-
    // graph priority that calls onTouchBegan/Moved/Ended/Cancelled below;
    // false disables it. Swallowing is on by default.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowsTouches(bool swallow);
    virtual bool onTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void onTouchMoved(Touch* touch, Event* event) {}
    virtual void onTouchEnded(Touch* touch, Event* event) {}
    virtual void onTouchCancelled(Touch* touch, Event* event) {}

    // Registers (once) a key listener with this layer's scene-graph priority
    // calling onKeyPressed/onKeyReleased; false disables it.
    virtual void setKeyboardEnabled(bool enabled);
    bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void onKeyPressed(KeyCode key, Event* event) {}
    virtual void onKeyReleased(KeyCode key, Event* event) {}

protected:
    Layer();
    bool _touchEnabled = false;
    bool _keyboardEnabled = false;
    bool _swallowsTouches = true;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    RefPtr<EventListenerKeyboard> _keyboardListener;
};

// A layer that fills its content box with one colour (the renderer draws it
// with the node's displayed colour and opacity).
class LayerColor : public Layer {
public:
    ZK_CREATE_FUNC(LayerColor)
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

protected:
    LayerColor() = default;
};

}  // namespace engine
