/*
 * Shows one page of scores at a time and moves between pages by changing an offset. The layout is
 * built once in init; the rows come later, when fetchPage asks the profile manager for a page and
 * the reply returns as a custom event to processLeaderBoardResult. The page buttons shift the
 * offset, clear the old rows and fetch again, and the offset held at drawing time also numbers the
 * rows. Row labels are found for removal by tags from a counter shared by the whole process.
 */
#include "Classes/LeaderBoard.h"

#include "Classes/KovaniProfileManager.h"
#include "Classes/ScreenNavigation.h"
#include "Classes/Util.h"
#include "Classes/quorl/facebook/Session.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/UserDefault.h"
#include "engine/ui/Button.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>

// Row tags run on from one page or screen to the next: a full page of 8 rows takes 24, so after
// tags 0 to 23 the next page starts at 24.
int LeaderBoard::tag = 0;

namespace {

constexpr const char* kBitmapFont = "RegularFont.fnt";
constexpr engine::Color3B kPressedGrey{128, 128, 128};

bool sessionOpen() {
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    return session && session->isOpened();
}

// A menu item showing the image, and a copy tinted grey while held; from a
// sprite frame or from an image file.
engine::MenuItemSprite* imageItem(const char* name, bool spriteFrame, const engine::MenuItem::Callback& callback) {
    // Two separate sprites are needed, as a node can have one parent and the tint must not reach
    // the normal image.
    auto make = [&] {
        return spriteFrame ? engine::Sprite::createWithSpriteFrameName(name) : engine::Sprite::create(name);
    };
    engine::Sprite* normal = make();
    engine::Sprite* pressed = make();
    if (!normal || !pressed) return nullptr;
    pressed->setColor(kPressedGrey);
    return engine::MenuItemSprite::create(normal, pressed, callback);
}

std::string jsonText(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// Element i of a row as text: missing or not a string reads as "".
std::string rowText(const rapidjson::Value& row, rapidjson::SizeType i) {
    if (!row.IsArray() || i >= row.Size() || !row[i].IsString()) return "";
    return std::string(row[i].GetString(), row[i].GetStringLength());
}

// The player's rank when the reply carries one as a number.
bool rankOf(const rapidjson::Value& reply, int& rank) {
    if (!reply.IsObject()) return false;
    auto it = reply.FindMember("rank");
    // The caller's rank is written only on the way to returning true, so a refused reply leaves it
    // as it was.
    if (it == reply.MemberEnd() || !it->value.IsNumber()) return false;
    if (it->value.IsInt()) {
        rank = it->value.GetInt();
    } else {
        // A fraction or a number past an int is shown clamped, whole.
        const double d = it->value.GetDouble();
        // The clamp comes before the cast because converting a double outside the int range is
        // undefined. So 3.7 gives 3 and 3000000000 gives 2147483647. The lowest int is written as
        // a subtraction since 2147483648 itself does not fit an int.
        rank = d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(d);
    }
    return true;
}

}  // namespace

engine::Scene* LeaderBoard::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (LeaderBoard* layer = LeaderBoard::create()) scene->addChild(layer);
    return scene;
}

std::string LeaderBoard::GetRankString(int n) {
    const char* format = "%dth";
    // The remainder keeps the sign of n, hence the negative cases: -1 % 10 is -1 and gives "-1st".
    // For 22 the remainder is 2 and the result "22nd"; 12 has the same remainder but is caught by
    // the comparison and gives "12th".
    switch (n % 10) {
    case 1:
    case -1: format = n == 11 ? "%dth" : "%dst"; break;
    case 2:
    case -2: format = n == 12 ? "%dth" : "%dnd"; break;
    case 3:
    case -3: format = n == 13 ? "%dth" : "%drd"; break;
    default: break;
    }
    char text[24];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

bool LeaderBoard::init() {
    if (!initWithScreenName(kScreenName)) return false;
    setKeyboardEnabled(true);
    _offset = 0;
    _pageSize = 8;
    // Touches that reach the layer stop here.
    setTouchEnabled(true);
    setSwallowsTouches(true);

    engine::Director* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height;

    if (engine::Sprite* background = engine::Sprite::create("BG.jpg")) {
        background->setPosition(visible.width / 2, visible.height / 2);
        addChild(background, -2);
    }
    if (engine::Sprite* shade = engine::Sprite::create("ashbg.png")) {
        shade->setPosition(visible.width / 2 + origin.x, visible.height / 2 + origin.y);
        addChild(shade, -1);
    }

    if (engine::ui::Button* panel =
            engine::ui::Button::create("transparentbg.png", "", "", engine::ui::Widget::TextureResType::PLIST)) {
        panel->setScale9Enabled(true);
        panel->setContentSize(engine::Size(715, 912));
        panel->setScale(2.0f, 1.0f);
        panel->setPosition(w / 2, h / 2);
        addChild(panel, 1);
    }

    if (engine::MenuItemSprite* back =
            imageItem("backbtn.png", true, [this](engine::Ref* sender) { leave(sender); })) {
        // With the top left corner as anchor and the menu at (0, h), the image sits flush in the
        // screen's top left corner.
        back->setAnchorPoint(engine::Vec2(0, 1));
        engine::Menu* menu = engine::Menu::create(back);
        menu->setPosition(0, h);
        addChild(menu, 1);
    }

    struct Heading {
        const char* image;
        float x, y, scale;
    };
    // Positions are fractions of the screen, and the three column heads share their x with the
    // columns drawn in processLeaderBoardResult (0.2, 0.5 and 0.8), so move both together.
    const Heading headings[] = {{"leaderboard_text.png", 0.5f, 0.9f, 1.0f},
                                {"rank_text.png", 0.2f, 0.75f, 1.0f},
                                {"name_text.png", 0.5f, 0.75f, 1.0f},
                                {"scores.png", 0.8f, 0.75f, 0.8f}};
    for (const Heading& heading : headings) {
        if (engine::Sprite* image = engine::Sprite::create(heading.image)) {
            image->setPosition(heading.x * w, heading.y * h);
            image->setScale(heading.scale);
            addChild(image, 1);
        }
    }

    struct PageButton {
        const char* image;
        float x;
        void (LeaderBoard::*handler)(engine::Ref*);
    };
    const PageButton buttons[] = {{"nextbutton.png", 0.8f, &LeaderBoard::loadNext},
                                  {"prevbutton.png", 0.2f, &LeaderBoard::loadPrevious}};
    for (const PageButton& button : buttons) {
        // Copied out and captured by value, because the callback outlives this table.
        auto handler = button.handler;
        engine::MenuItemSprite* item =
            imageItem(button.image, false, [this, handler](engine::Ref* sender) { (this->*handler)(sender); });
        if (!item) continue;
        item->setScale(1.2f);
        engine::Menu* menu = engine::Menu::create(item);
        menu->setPosition(button.x * w, 0.1f * h);
        addChild(menu, 1);
    }
    return true;
}

LeaderBoard::~LeaderBoard() {
    // The listener was added with a fixed priority and names no node, so nothing ties it to this
    // layer's life; its callback holds this and must be gone first.
    if (_pageListener && engine::Director::hasInstance())
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_pageListener);
    _pageListener = nullptr;
    _rowLabels.clear();
}

void LeaderBoard::onEnterTransitionDidFinish() {
    KovaniScene::onEnterTransitionDidFinish();
    // Uncovered again later, the screen keeps its one listener.
    if (!_pageListener) {
        _pageListener = engine::EventListenerCustom::create(
            KovaniProfileManager::kLeaderboardFetchedEvent, [this](engine::EventCustom* event) {
                engine::log("If it gets here then i am sure the eventhandler works - step 2");
                // The cast is unchecked: whoever dispatches this event must pass a rapidjson
                // value. A null pointer is ignored.
                if (auto* reply = static_cast<const rapidjson::Value*>(event->getUserData()))
                    processLeaderBoardResult(*reply);
            });
        getEventDispatcher()->addEventListenerWithFixedPriority(_pageListener, 1);
    }
    // The listener is in place before the request, so a reply delivered during the call is not
    // missed.
    if (sessionOpen()) fetchPage();
}

void LeaderBoard::fetchPage() { KovaniProfileManager::getInstance()->fetchLeaderboard(_offset, _pageSize); }

void LeaderBoard::leave(engine::Ref*) {
    engine::log("lets pop the scene");
    screen_navigation::clickThenPop();
}

void LeaderBoard::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (screen_navigation::isBack(key)) leave(nullptr);
}

bool LeaderBoard::onTouchBegan(engine::Touch*, engine::Event*) { return true; }

void LeaderBoard::loadNext(engine::Ref*) {
    screen_navigation::click();
    // From offset 0 this gives 8, so the new page's first row is ranked 9th.
    _offset += _pageSize;
    removeLayout();
    if (sessionOpen()) fetchPage();
}

void LeaderBoard::loadPrevious(engine::Ref*) {
    screen_navigation::click();
    // On the first page the click still sounds, but the rows stay and nothing is fetched.
    if (_offset <= 0) return;
    _offset -= _pageSize;
    removeLayout();
    if (sessionOpen()) fetchPage();
}

void LeaderBoard::removeLayout() {
    // Walks the tags given out so far in the process; numbers used by earlier pages or screens
    // simply find no child.
    for (int t = 0; t < tag; ++t) {
        engine::log("Removing the labels");
        if (engine::Node* child = getChildByTag(t)) removeChild(child, true);
    }
    _rowLabels.clear();
}

engine::Label* LeaderBoard::addLabel(const std::string& text, float x, float y) {
    engine::Label* label = engine::Label::createWithBMFont(kBitmapFont, text);
    if (!label) return nullptr;
    label->setColor(engine::Color3B::YELLOW);
    label->setPosition(x, y);
    addChild(label, 1);
    return label;
}

void LeaderBoard::processLeaderBoardResult(const rapidjson::Value& reply) {
    engine::log("The Scores Data: %s", jsonText(reply).c_str());
    engine::log("If it gets here then i am sure the eventhandler works");

    const engine::Size size = Util::screenSize();
    const float w = size.width, h = size.height;

    int rank = 0;
    // Anything without a numeric rank (an error page, "[]", null, "busy")
    // is a reply the service could not give.
    if (!rankOf(reply, rank)) {
        if (engine::Label* label = addLabel(kNoConnectionText, w / 2, h / 2)) {
            label->setScale(1.5f);
            label->setColor(engine::Color3B(0, 255, 255));
        }
        return;
    }

    // The score comes from the local settings, not from the reply, and reads 0 when none is
    // stored.
    const int best = engine::UserDefault::getInstance()->getIntegerForKey(KovaniProfileManager::kHighscoreKey, 0);
    char line[160];
    std::snprintf(line, sizeof line,
                  "Your Rank : %d                                            Your Score : %d", rank, best);
    if (engine::Label* label = addLabel(line, w / 2, 0.8f * h)) {
        label->setScale(1.1f);
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    engine::log("Printing Scores Rank");

    // rankOf has already proved that the reply is an object, which FindMember requires. Without a
    // row array the page ends after the rank line.
    auto rows = reply.FindMember("leaderboard");
    if (rows == reply.MemberEnd() || !rows->value.IsArray()) return;
    int i = 0;
    for (const rapidjson::Value& row : rows->value.GetArray()) {
        // Rows step down by 0.07 of the height: the first is at 0.7 and the eighth at 0.7 - 7 *
        // 0.07 = 0.21, still above the page buttons at 0.1.
        const float y = 0.7f * h - static_cast<float>(i) * 0.07f * h;
        const std::string texts[3] = {GetRankString(_offset + 1 + i), rowText(row, 0), rowText(row, 1)};
        const float xs[3] = {0.2f * w, 0.5f * w, 0.8f * w};
        for (int k = 0; k < 3; ++k) {
            engine::Label* label = addLabel(texts[k], xs[k], y);
            // The tag is used up even when the label fails, so a row moves the counter by 3 in
            // either case.
            const int labelTag = tag++;
            if (!label) continue;
            label->setScale(Util::getScale());
            label->setTag(labelTag);
            _rowLabels.pushBack(label);
        }
        ++i;
    }
}
