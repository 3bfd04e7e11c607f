/*
 * Plays the app one step per call: think() names the screen from the layer the running scene
 * holds, enter() books a change of screen and sets a first wait, and act() makes one move once
 * that wait is over. Outside a game, a screen's habits go to choose(), which weighs them against
 * the buttons found in that frame and ends in press() or pressBack(). The counts in _visits tie
 * this together: enter() and choose() fill them, and the weights, store visits and pause plans
 * read them to favour what is new. A running game skips the waits and goes to actInGame() on each
 * call.
 */
#include "bots/AppExplorerBot.h"

#include "Classes/GameOver.h"
#include "Classes/HowToPlay.h"
#include "Classes/Intermediate.h"
#include "Classes/LeaderBoard.h"
#include "Classes/Pause.h"
#include "Classes/Points.h"
#include "Classes/Poster.h"
#include "Classes/Rank.h"
#include "Classes/Splash.h"
#include "Classes/Store.h"
#include "Classes/Terrorist.h"
#include "Classes/Title.h"
#include "Classes/Util.h"
#include "Classes/ZarketaAssault.h"
#include "Classes/quorl/facebook/Session.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/app/TransitionScene.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "services/phone/SimulatedPhone.h"

#include <algorithm>
#include <utility>

namespace bots {

namespace {

// Stands for the Back key in a Choice. It is no image name the button finder returns, so it cannot
// match a Tappable; choose() tests for it before it searches the buttons.
const char* const kBack = "<back>";

// Looks through the scene's direct children only, so a layer nested deeper is not found. Null when
// there is no scene or no child of that type.
template <class Layer>
Layer* layerOf(engine::Scene* scene) {
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<Layer*>(child)) return layer;
    return nullptr;
}

// Compares by address. A null node gives false, so a button the screen does not have counts as one
// that cannot be pressed.
bool contains(const std::vector<Tappable>& buttons, const engine::Node* node) {
    return node && std::any_of(buttons.begin(), buttons.end(), [&](const Tappable& t) { return t.node == node; });
}


bool sessionOpen() {
    quorl::facebook::Session* session = quorl::facebook::Session::getActiveSession();
    return session && session->isOpened();
}

}  // namespace

namespace {
// In the whole app the player is slower on the trigger than the game bot
// alone, so that games end sooner and the rest of the app gets its turn.
GamePlayerBot::Settings casualPlayer() {
    // Each fighter is due 0.6 to 3.6 s after it is planned, and at least 0.45 s pass between two
    // presses.
    GamePlayerBot::Settings s;
    s.minDelay = 0.6;
    s.maxDelay = 3.6;
    s.tapGap = 0.45;
    return s;
}
}  // namespace

// The phone may be null and is not deleted here; act() reads it on the points screen, so it has to
// live as long as think() is called.
AppExplorerBot::AppExplorerBot(engine::RandomStream random, engine::RandomStream playerRandom,
                               services::SimulatedPhone* phone)
    : _rng(std::move(random)), _player(std::move(playerRandom), casualPlayer()), _phone(phone) {}

// The swap leaves _lines empty, so each line is handed out once.
std::vector<std::string> AppExplorerBot::takeLines() {
    std::vector<std::string> lines;
    lines.swap(_lines);
    return lines;
}

// The order of the tests matters. The credits are a state of the title layer, so they are told
// apart by their visible back button. A finished game is tested before a paused one, so "gameover"
// wins if both layers report themselves up.
std::string AppExplorerBot::currentScreen() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    // While a scene change is pending or a fade runs, a press could land on a screen that is going
    // away; the empty name makes think() skip the frame.
    if (!scene || director->hasPendingSceneChange() || dynamic_cast<engine::TransitionScene*>(scene)) return "";
    if (Title* title = layerOf<Title>(scene)) {
        if (title->getCreditsBackButton() && title->getCreditsBackButton()->isVisible()) return "credits";
        return "title";
    }
    if (layerOf<Splash>(scene)) return "splash";
    if (layerOf<Poster>(scene)) return "poster";
    if (layerOf<Intermediate>(scene)) return "loadout";
    if (layerOf<Store>(scene)) return "store";
    if (layerOf<Points>(scene)) return "points";
    if (layerOf<LeaderBoard>(scene)) return "leaderboard";
    if (layerOf<HowToPlay>(scene)) return "tutorial";
    if (layerOf<Rank>(scene)) return "rank";
    if (Util::gameLayer()) {
        auto* over = Util::gameOverLayer();
        if (over && over->isShown()) return "gameover";
        auto* pause = Util::pauseLayer();
        if (pause && pause->getIsPaused()) return "pause";
        return "game";
    }
    return "other";
}

// Sets the time of the next move outright instead of adding to it, so when two calls follow each
// other the later one counts.
void AppExplorerBot::rest(double now, double from, double to) {
    _actAt = now + _rng.uniform(from, to);
}

// Touch ids run through 0 to 9 and start again. The tap is counted here, while the game player
// keeps its own count, which taps() adds.
void AppExplorerBot::press(const engine::Node* node, double now) {
    tapNode(engine::Director::getInstance()->getOpenGLView(), node, _touchId++ % 10);
    ++_taps;
    rest(now, 0.8, 2.0);
}

// Press and release come in the same call, like a short push of the key. It does not count as a
// tap, and the wait is set even without a view.
void AppExplorerBot::pressBack(double now) {
    if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
        view->handleKeyPressed(engine::KeyCode::KEY_BACK);
        view->handleKeyReleased(engine::KeyCode::KEY_BACK);
    }
    rest(now, 0.8, 2.0);
}

// Books a screen once per change of name. An empty name leaves _screen alone, so a fade that leads
// back to the same screen is not a new visit, while going from pause back to the game is.
void AppExplorerBot::enter(const std::string& screen, double now) {
    if (screen.empty() || screen == _screen) return;
    _screen = screen;
    note(screen);
    _lines.push_back("screen: " + screen);
    rest(now, 0.6, 2.0);  // a look at the screen before the first press
    if (screen == "store") {  // the first visit always tries a purchase
        const bool tried = seen("purchase") || seen("purchase refused");
        // At least one purchase is planned until one has been bought or refused; after that a
        // visit may plan none.
        _buysLeft = _rng.uniformInt(tried ? 0 : 1, 2);
    }
    if (screen == "leaderboard") rest(now, 1.5, 3.5);  // the page comes from the service
}

// Draws one move among the choices possible now and makes it. Returns false, with nothing pressed
// and no new wait set, when none of the listed buttons is there; think() then tries again on its
// next call.
bool AppExplorerBot::choose(const std::vector<Choice>& choices, const std::vector<Tappable>& buttons, double now) {
    struct Option {
        const Choice* choice;
        const engine::Node* node;
        double weight;
    };
    std::vector<Option> options;
    // A leading '+' marks a move that is not a screen. With "+resume" at weight 5, the target is
    // "resume": the weight is 40 until it has been seen and 5 afterwards. An empty target gets no
    // such pull.
    for (const Choice& c : choices) {
        // What the bot has not seen yet pulls harder.
        const std::string target = !c.leadsTo.empty() && c.leadsTo[0] == '+' ? c.leadsTo.substr(1) : c.leadsTo;
        const double weight = c.weight * (target.empty() || seen(target) ? 1.0 : 8.0);
        // The Back key needs no button on the screen, so it is an option wherever it is listed;
        // the null node later selects pressBack().
        if (c.button == kBack) {
            options.push_back({&c, nullptr, weight});
            continue;
        }
        for (const Tappable& t : buttons)
            if (t.name == c.button) {
                options.push_back({&c, t.node, weight});
                break;
            }
    }
    if (options.empty()) return false;
    std::vector<double> weights;
    for (const Option& o : options) weights.push_back(o.weight);
    const Option& o = options[_rng.pick(weights)];
    // Moves are noted here because no screen change will book them; a target without '+' is left
    // to enter(), which counts it when the screen really shows.
    if (!o.choice->leadsTo.empty() && o.choice->leadsTo[0] == '+') note(o.choice->leadsTo.substr(1));
    if (o.node) press(o.node, now);
    else pressBack(now);
    return true;
}

bool AppExplorerBot::titleNews() const {
    for (const char* screen : {"leaderboard", "points", "tutorial", "rank", "credits"})
        if (!seen(screen)) return true;
    return false;
}

// Runs once per call while the game shows, without regard to _actAt, because the game player paces
// its own taps.
void AppExplorerBot::actInGame(double now) {
    ZarketaAssault* game = Util::gameLayer();
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!game) return;
    if (_pausePlannedFor != game) {  // a new game: maybe a pause some seconds in
        _pausePlannedFor = game;
        _pauseAt.reset();
        // Until the pause screen has been seen, each new game plans a pause 3 to 15 s in; later
        // about three games in ten do.
        if (_rng.chance(seen("pause") ? 0.3 : 1.0)) _pauseAt = now + _rng.uniform(3, 15);
    }
    if (_pauseAt && now >= *_pauseAt) {
        // Cleared before the press, so a plan is used once; the game pointer stays the same after
        // resuming, and no second pause is drawn for it.
        _pauseAt.reset();
        auto* pause = Util::pauseLayer();
        // The pause button, or now and then the Back key, which pauses a game too.
        if (_rng.chance(0.25)) {
            pressBack(now);
        } else if (pause && pause->getPauseButton()) {
            press(pause->getPauseButton(), now);
        }
        // The game player sits this call out, so its tap does not follow the pause press in the
        // same frame.
        return;
    }
    _player.think(game, view, now);
    const std::string used = _player.takePowerUpUsed();
    if (!used.empty()) _lines.push_back("power-up: " + used);
}

void AppExplorerBot::act(const std::string& screen, double now) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // Searched afresh for each move, since the nodes belong to the scene running now.
    const std::vector<Tappable> buttons = findButtons(scene);

    if (screen == "splash") return;
    if (screen == "poster") {
        // Now and then the player taps the poster instead of waiting for it.
        if (_rng.chance(0.5)) {
            const engine::Size win = engine::Director::getInstance()->getWinSize();
            if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
                const engine::Vec2 point = view->convertDesignToFrame(engine::Vec2(win.width / 2, win.height / 2));
                view->handleTouchBegan(0, point);
                view->handleTouchEnded(0, point);
                ++_taps;
            }
        }
        // Holds back a second draw while the poster stays up. The next screen is not delayed,
        // because enter() sets a new time.
        _actAt = now + 10;  // once
        return;
    }
    if (screen == "title") {
        Title* title = layerOf<Title>(scene);
        // The up chevron can be pressed only while the panel is open, so finding it among the
        // buttons tells the panel's state.
        const bool panelOpen = title && contains(buttons, title->getChevronUp());
        if (panelOpen) {
            choose({{"missions.png", 1, "rank"}, {"ibuttonforcredits.png", 1, "credits"}, {"chevron-up.png", 0.6, ""}},
                   buttons, now);
            return;
        }
        // The chevron leads to no screen of its own and gets no pull from choose(), so its weight
        // is raised here while rank or credits, which lie behind it, are unseen.
        const bool panelNew = !seen("rank") || !seen("credits");
        choose({{"Start_startpage.png", titleNews() ? 1.0 : 4.0, "loadout"},
                {"leaderboardicon.png", 1, "leaderboard"},
                {"earn.png", 1, "points"},
                {"howtoplay_startpage.png", 1, "tutorial"},
                {"chevron-down.png", panelNew ? 8.0 : 1.0, ""},
                {"soundbtn_startpage.png", 0.3, "+sound"},
                {"nosound_startpage.png", 0.6, "+sound"}},
               buttons, now);
        return;
    }
    if (screen == "credits") {
        choose({{"backbtn.png", 1, ""}, {kBack, 1, ""}}, buttons, now);
        return;
    }
    if (screen == "loadout") {
        // While a screen reached from the title is still unseen, going back weighs 3 instead of
        // 0.5, which leads the bot out of the loop of games.
        choose({{"armyourself_play.png", 3, "game"},
                {"armyourself_button.png", 1.5, "store"},
                {"backbtn.png", titleNews() ? 3.0 : 0.5, ""},
                {kBack, 0.3, ""}},
               buttons, now);
        return;
    }
    if (screen == "store") {
        if (_buysLeft > 0) {
            // Counted down before the attempt, so a try that yields no line also uses up one
            // purchase and the visit comes to an end.
            --_buysLeft;
            const std::string line = buyInStore(layerOf<Store>(scene), engine::Director::getInstance()->getOpenGLView(),
                                                _rng, _touchId++ % 10);
            ++_taps;
            if (!line.empty()) {
                _lines.push_back(line);
                // rfind with position 0 tests how the line begins: "purchase refused: bomb" counts
                // as a refusal, "purchase: bomb" as a purchase.
                ++(line.rfind("purchase refused", 0) == 0 ? _refusals : _purchases);
                note(line.rfind("purchase refused", 0) == 0 ? "purchase refused" : "purchase");
            }
            rest(now, 0.8, 2.0);
            return;
        }
        choose({{"backbtn.png", 2, ""}, {kBack, 1, ""}}, buttons, now);
        return;
    }
    if (screen == "game") {
        actInGame(now);
        return;
    }
    if (screen == "pause") {
        choose({{"playbtn.png", 5, "+resume"}, {"replaybtn.png", 1, "+restart"},
                {"menubtn.png", titleNews() ? 3.0 : 1.0, ""},
                {kBack, 0.5, ""}},
               buttons, now);
        return;
    }
    if (screen == "gameover") {
        // With title screens unseen, the menu weighs 8 against 0.5 for a replay (4 until a replay
        // has been made); otherwise replaying leads with 3 against 2.
        choose({{"replaybtn.png", titleNews() ? 0.5 : 3.0, "+replay"},
                {"menubtn.png", titleNews() ? 8.0 : 2.0, ""},
                {"storebtn.png", 1, "store"},
                {"innertransparentbg2.png", 1, "leaderboard"},
                {kBack, 0.5, ""}},
               buttons, now);
        return;
    }
    if (screen == "leaderboard") {
        choose({{"nextbutton.png", 1, "+next page"}, {"prevbutton.png", 0.5, ""}, {"backbtn.png", 2, ""},
                {kBack, 1, ""}},
               buttons, now);
        if (_screen == "leaderboard") rest(now, 1.0, 2.5);
        return;
    }
    if (screen == "points") {
        services::SimulatedPhone* ph = _phone;
        // No wait is set here, so the phone is looked at again on the next call.
        if (ph && (ph->isAway() || ph->isShowingAd())) return;  // the player is in another app or watching
        Points* points = layerOf<Points>(scene);
        if (!points) return;
        struct Row {
            engine::Node* node;
            const char* what;
        };
        // These rows are known by their nodes, not by image. Each gets its move's name without the
        // '+', so "+invite" becomes a button called "invite" that choose() can match while still
        // noting the move.
        const Row rows[] = {{points->getInviteButton(), "+invite"},
                            {points->getLikeButton(), "+like"},
                            {points->getFollowButton(), "+follow"},
                            {points->getAdsButton(), "+advertisement"}};
        std::vector<Tappable> named;
        std::vector<Choice> choices;
        for (const Row& row : rows)
            if (contains(buttons, row.node)) {
                named.push_back({row.node, row.what + 1});
                choices.push_back({row.what + 1, 1, row.what});
            }
        for (const Tappable& t : buttons)
            if (t.name == "backbtn.png") named.push_back(t);
        choices.push_back({"backbtn.png", 1.5, ""});
        choices.push_back({kBack, 0.5, ""});
        choose(choices, named, now);
        // Replaces the shorter wait that the press has just set.
        rest(now, 1.5, 3.0);  // a row may take the player away for a moment
        return;
    }
    if (screen == "tutorial") {
        // Now and then the fighter is tapped, as the tutorial asks.
        if (HowToPlay::terrorist && HowToPlay::terrorist->getIsUp() && !HowToPlay::terrorist->getIsDying() &&
            !HowToPlay::flag && _rng.chance(0.4)) {
            press(HowToPlay::terrorist, now);
            note("tutorial fighter");
            return;
        }
        choose({{"backbtn.png", 1.5, ""}, {"playbtn.png", 1, "game"}, {kBack, 0.7, ""}}, buttons, now);
        return;
    }
    if (screen == "rank") {
        choose({{"backbtn.png", 2, ""}, {"playbtn.png", 1, "game"}, {kBack, 1, ""}}, buttons, now);
        return;
    }
}

void AppExplorerBot::think(double now) {
    const bool open = sessionOpen();
    // Reported when the session goes from closed to open; a later login after a logout is reported
    // again.
    if (open && !_loggedIn) {
        _lines.push_back("social login: session open");
        note("social login");
    }
    _loggedIn = open;

    // No game runs now: the plans for the last one go (a later game may be
    // built at its address).
    if (!Util::gameLayer()) {
        _pausePlannedFor = nullptr;
        _player.forgetGame();
    }
    const std::string screen = currentScreen();
    if (screen.empty()) return;  // a fade between screens: nothing to press
    // Comes before the check of _actAt, so a new screen gets its own first wait even if the old
    // one had run out.
    enter(screen, now);
    if (screen == "game") {  // the game's own pace: every frame
        actInGame(now);
        return;
    }
    if (now < _actAt) return;
    act(screen, now);
}

}  // namespace bots
