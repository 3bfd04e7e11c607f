#pragma once
// Finding the buttons a player could press on the running screen, and
// pressing them through the view as a finger would. Both bots use it.
#include "engine/base/Random.h"

#include <string>
#include <vector>

namespace engine {
class GLView;
class Node;
}  // namespace engine
class Store;

namespace bots {

// A button a player can press now, and the name of the image it shows
// ("" when the image is not one the bots know).
struct Tappable {
    engine::Node* node;
    std::string name;
};

// The buttons of the scene that a press would work on: menu items with a
// callback in an enabled menu, widgets with a listener; each enabled, shown
// (with every parent) and with its centre on the screen. In tree order.
std::vector<Tappable> findButtons(engine::Node* root);

// Taps the centre of a node through the view, as a finger would.
void tapNode(engine::GLView* view, const engine::Node* node, int touchId);

// Taps one of the store's boxes, picked at random, and says what came of it:
// "purchase: ITEM" when the store reports the item bought, "purchase refused:
// ITEM" when it reports the balance short ("" when no box was found).
std::string buyInStore(Store* store, engine::GLView* view, engine::RandomStream& random, int touchId);

}  // namespace bots
