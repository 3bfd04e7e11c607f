/*
 * Walks the scene tree for the nodes a press would work on, names each by the image it shows, and
 * sends touches to the view at a node's centre. findButtons() runs collect() over the tree, which
 * takes the names from imageName() and frameName(). buyInStore() builds on both halves: it finds
 * the store's boxes by name, taps one and reads the outcome from the store's notice label.
 */
#include "bots/ButtonFinder.h"

#include "Classes/Store.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"

#include <iterator>

namespace bots {

namespace {

// The images of the buttons the bots press, by the names the screens load them with.
const char* const kButtonImages[] = {
    "Start_startpage.png", "soundbtn_startpage.png", "nosound_startpage.png", "leaderboardicon.png",
    "earn.png",            "howtoplay_startpage.png", "backbtn.png",          "chevron-down.png",
    "chevron-up.png",      "missions.png",            "ibuttonforcredits.png", "armyourself_button.png",
    "armyourself_play.png", "storebox.png",           "innertransparentbg2.png", "storebtn.png",
    "replaybtn.png",       "menubtn.png",             "pausebtn.png",         "playbtn.png",
    "nextbutton.png",      "prevbutton.png",
};

// The store's boxes in the order it builds them, by the item each buys.
const char* const kStoreItems[] = {"heart", "heart_3", "shield", "bomb", "shakabula"};

// "images/earn.png" gives "earn.png"; a path without a slash comes back whole.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The known image a frame shows: an image file of its own, or a frame of a sheet.
std::string frameName(const engine::SpriteFrame* frame) {
    // An empty name does not drop the button: collect() still lists it, and callers can match it
    // by node.
    if (!frame || !frame->getTexture()) return "";
    const std::string file = baseName(frame->getTexture()->getPath());
    for (const char* name : kButtonImages)
        if (file == name) return name;
    // Frames of one sheet share a texture whose file name says nothing about the button, so
    // texture and rectangle must both equal those of a known frame. Names not in the cache are
    // passed over.
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    for (const char* name : kButtonImages) {
        const engine::SpriteFrame* known = cache->getSpriteFrameByName(name);
        if (known && known->getTexture() == frame->getTexture() && known->getRect() == frame->getRect()) return name;
    }
    return "";
}

// Reads the normal image, not a pressed or disabled one, so the name stays the same in those
// states. Other kinds of node have no name.
std::string imageName(engine::Node* node) {
    if (auto* item = dynamic_cast<engine::MenuItemSprite*>(node))
        if (auto* sprite = dynamic_cast<engine::Sprite*>(item->getNormalImage())) return frameName(sprite->getSpriteFrame());
    if (auto* button = dynamic_cast<engine::ui::Button*>(node))
        if (button->getRendererNormal()) return frameName(button->getRendererNormal()->getSpriteFrame());
    return "";
}

// Judged by the centre, with the edges counted in, because that is the point tapNode() touches: a
// button half off the screen counts while its centre is on it.
bool onScreen(const engine::Node* node) {
    const engine::Size content = node->getContentSize();
    const engine::Vec2 centre = node->convertToWorldSpace(engine::Vec2(content.width / 2, content.height / 2));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    return centre.x >= 0 && centre.y >= 0 && centre.x <= win.width && centre.y <= win.height;
}

// A hidden node ends the walk for its whole subtree, so whatever is listed has visible parents up
// to the root. A node comes before its children, which gives the tree order buyInStore() relies
// on.
void collect(engine::Node* node, std::vector<Tappable>& out) {
    if (!node->isVisible()) return;
    bool pressable = false;
    if (auto* item = dynamic_cast<engine::MenuItem*>(node)) {
        auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
        pressable = menu && menu->isEnabled() && item->isEnabled() && item->hasCallback();
    } else if (auto* widget = dynamic_cast<engine::ui::Widget*>(node)) {
        pressable = widget->isEnabled() && widget->isTouchEnabled() && widget->hasListener();
    }
    if (pressable && onScreen(node)) out.push_back({node, imageName(node)});
    for (engine::Node* child : node->getChildren()) collect(child, out);
}

}  // namespace

// A null root gives an empty list.
std::vector<Tappable> findButtons(engine::Node* root) {
    std::vector<Tappable> out;
    if (root) collect(root, out);
    return out;
}

// The centre goes from the node's own coordinates to the world and then to the frame, where the
// view takes its touches. Both touch events use the same point, so it is a tap and not a drag.
void tapNode(engine::GLView* view, const engine::Node* node, int touchId) {
    if (!view || !node) return;
    const engine::Vec2 centre(node->getContentSize().width / 2, node->getContentSize().height / 2);
    const engine::Vec2 point = view->convertDesignToFrame(node->convertToWorldSpace(centre));
    view->handleTouchBegan(touchId, point);
    view->handleTouchEnded(touchId, point);
}

std::string buyInStore(Store* store, engine::GLView* view, engine::RandomStream& random, int touchId) {
    if (!store) return "";
    std::vector<engine::Node*> boxes;
    for (const Tappable& t : findButtons(store))
        if (t.name == "storebox.png") boxes.push_back(t.node);
    // A box's place in the list is also its index in kStoreItems, so more boxes than items would
    // read past the table.
    if (boxes.empty() || boxes.size() > std::size(kStoreItems)) return "";
    const std::size_t pick = random.below(boxes.size());
    engine::Label* notice = store->getNoticeLabel();
    if (notice) notice->setString("");  // what the press writes there is its outcome
    tapNode(view, boxes[pick], touchId);
    // Read straight after the tap, so the store has to write its notice while it handles the
    // touch. With pick 3 and the bought text, the result is "purchase: bomb"; another text, or no
    // label, gives "".
    const std::string outcome = notice ? notice->getString() : "";
    if (outcome == Store::kBoughtText) return std::string("purchase: ") + kStoreItems[pick];
    if (outcome == Store::kInsufficientText) return std::string("purchase refused: ") + kStoreItems[pick];
    return "";
}

}  // namespace bots
