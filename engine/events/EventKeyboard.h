#pragma once
// Key codes and the key event. Codes 6 (Back or Escape) and 7 (Backspace)
// are the ones the game acts on; keep their numbers.
#include "engine/events/Event.h"

namespace engine {

enum class KeyCode : int {
    KEY_NONE = 0,
    KEY_PAUSE = 1,
    KEY_SCROLL_LOCK = 2,
    KEY_PRINT = 3,
    KEY_SYSREQ = 4,
    KEY_BREAK = 5,
    KEY_BACK = 6,
    KEY_ESCAPE = 6,
    KEY_BACKSPACE = 7,
    KEY_TAB = 8,
    KEY_ENTER = 9,
    KEY_SPACE = 10,
    KEY_LEFT_ARROW = 11,
    KEY_RIGHT_ARROW = 12,
    KEY_UP_ARROW = 13,
    KEY_DOWN_ARROW = 14,
    KEY_MENU = 15,
    KEY_F1 = 16,
    KEY_F2 = 17,
    KEY_F3 = 18,
    KEY_F4 = 19,
    KEY_F5 = 20,
    KEY_F6 = 21,
    KEY_F7 = 22,
    KEY_F8 = 23,
    KEY_F9 = 24,
    KEY_F10 = 25,
    KEY_F11 = 26,
    KEY_F12 = 27,
    // Letters and digits follow their ASCII codes, offset by 100 (KEY_A = 165).
    KEY_0 = 148,
    KEY_9 = 157,
    KEY_A = 165,
    KEY_Z = 190,
};

class EventKeyboard : public Event {
public:
    using KeyCode = engine::KeyCode;
    EventKeyboard(KeyCode key, bool pressed) : Event(Type::KEYBOARD), _key(key), _pressed(pressed) {}
    KeyCode getKeyCode() const { return _key; }
    bool isPressed() const { return _pressed; }

private:
    KeyCode _key;
    bool _pressed;
};

}  // namespace engine
