#pragma once
// The online leaderboard, a page of 8 rows at a time from the profile
// service (rank text, player name, score), with a line giving the player's
// own rank and stored best score, and buttons for the next and previous
// pages. Each page arrives as "LEADERBOARD_FETCHED_EVENT".
#include "Classes/KovaniScene.h"

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/RefVector.h"

#include <rapidjson/document.h>

#include <string>

namespace engine {
class Ref;
class Scene;
}  // namespace engine

class LeaderBoard : public KovaniScene {
public:
    // A new scene holding a new leaderboard as its only child.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(LeaderBoard)
    bool init() override;
    // Removes the page listener, so a reply arriving later never reaches
    // a leaderboard that is gone.
    ~LeaderBoard() override;

    // Registers the page listener (once) and asks for the page when the
    // social session is open.
    void onEnterTransitionDidFinish() override;

    // A click, a log line, and the scene is popped.
    void leave(engine::Ref* sender);
    // The page buttons. Without an open social session they still move the
    // offset and clear the rows, but fetch nothing.
    void loadNext(engine::Ref* sender);
    void loadPrevious(engine::Ref* sender);
    // Removes every child tagged below the label counter and empties the rows.
    void removeLayout();
    // Draws a page from the parsed reply (any JSON value).
    void processLeaderBoardResult(const rapidjson::Value& reply);

    // "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st", "111st".
    static std::string GetRankString(int n);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    int getOffset() const { return _offset; }
    int getPageSize() const { return _pageSize; }
    const engine::RefVector<engine::Label>& getRowLabels() const { return _rowLabels; }

    // The process-wide label counter: each row label takes its value as its
    // tag, then it grows by one. Never reset.
    static int tag;

    static constexpr const char* kScreenName = "Leaderboard";
    static constexpr const char* kNoConnectionText = "Cannot connect to the Internet!";

protected:
    LeaderBoard() = default;

private:
    void fetchPage();
    engine::Label* addLabel(const std::string& text, float x, float y);

    int _offset = 0;
    int _pageSize = 8;
    engine::RefVector<engine::Label> _rowLabels;
    engine::RefPtr<engine::EventListenerCustom> _pageListener;
};
