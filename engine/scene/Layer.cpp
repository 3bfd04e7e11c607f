/*
 * Gives a screen its size and its touch and key input, creating each listener only when that kind
 * of input is first turned on. From then on the same listener is kept and only switched on or off.
 * The enabled and swallow flags live in the layer, so they can be set before a listener exists.
 * The coloured variant runs the same setup, then stores its colour as the node's own colour and
 * opacity.
 */
#include "engine/scene/Layer.h"

#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"

namespace engine {

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

Layer::~Layer() {
    // The node's destructor unregisters them; here only our own references go.
    _touchListener.reset();
    _keyboardListener.reset();
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled) {
    _touchEnabled = enabled;
    if (!_touchListener && enabled) {
        // The swallow flag is handed over here, so a setSwallowsTouches call made before touch was
        // enabled still takes effect.
        auto* listener = EventListenerTouchOneByOne::createForwardingTo(this, _swallowsTouches);
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
        _touchListener = listener;
    }
    if (_touchListener) _touchListener->setEnabled(enabled);
}

void Layer::setSwallowsTouches(bool swallow) {
    _swallowsTouches = swallow;
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

void Layer::setKeyboardEnabled(bool enabled) {
    _keyboardEnabled = enabled;
    if (!_keyboardListener && enabled) {
        auto* listener = EventListenerKeyboard::create();
        // The lambdas hold a bare pointer to the layer and call the virtual methods, so a subclass
        // override receives the key.
        listener->onKeyPressed = [this](KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](KeyCode key, Event* e) { onKeyReleased(key, e); };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
        _keyboardListener = listener;
    }
    if (_keyboardListener) _keyboardListener->setEnabled(enabled);
}

LayerColor* LayerColor::create(const Color4B& color) {
    return engine::create(new LayerColor(), [&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return engine::create(new LayerColor(),
                          [&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // Must follow Layer::init, which sets the full design size and would overwrite this one.
    setContentSize(Size(width, height));
    // The colour is split in two: (255, 0, 0, 128) becomes colour (255, 0, 0) and opacity 128.
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

}  // namespace engine
