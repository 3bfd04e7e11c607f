// The window view on SDL's dummy video driver (no display needed): mouse
// input as touches in design coordinates, keys, background and foreground,
// resizing, and drawing into the window.
#include "RenderSupport.h"

#include "engine/app/Application.h"
#include "engine/app/GLView.h"
#include "engine/events/Touch.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Layer.h"

#include <cstdlib>
#include <vector>

using namespace engine;
using namespace rendertest;

namespace {

// MinimiseAndRestoreCallTheApplication declares one before its stage and passes it to nothing, so
// the view's calls reach it through the Application base. The calls are kept in order, so a
// repeated notice would show up as an extra entry.
class RecordingApp : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }
    std::vector<std::string> calls;
};

// Keeps what the scene graph delivers, in order of arrival, for the tests to compare. Each touch
// is accepted by returning true, and its position is read at delivery, so a later move cannot
// alter an earlier entry.
class InputLayer : public Layer {
public:
    ZK_CREATE_FUNC(InputLayer)
    bool init() override {
        Layer::init();
        setTouchEnabled(true);
        setKeyboardEnabled(true);
        return true;
    }
    bool onTouchBegan(Touch* t, Event*) override {
        events.push_back({"began", t->getLocation()});
        return true;
    }
    void onTouchMoved(Touch* t, Event*) override { events.push_back({"moved", t->getLocation()}); }
    void onTouchEnded(Touch* t, Event*) override { events.push_back({"ended", t->getLocation()}); }
    void onTouchCancelled(Touch* t, Event*) override { events.push_back({"cancelled", t->getLocation()}); }
    // Releases alone are recorded, so a press followed by a release of the same key leaves one
    // entry, not two.
    void onKeyReleased(KeyCode key, Event*) override { keys.push_back(static_cast<int>(key)); }
    struct Seen {
        std::string what;
        Vec2 where;
    };
    std::vector<Seen> events;
    std::vector<int> keys;
};

// Any type other than motion is built as a left-button event. SDL_Event is a union, so only the
// member that goes with the type is filled in.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// SDL passes the new width and height of a size change in data1 and data2; the other window events
// sent here leave both at 0.
SDL_Event window(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// A driver whose view is a dummy-driver window of the given size.
struct WindowStage {
    // The driver variable has to be set before the view is created, because SDL reads it when its
    // video subsystem starts.
    WindowStage(int w, int h) {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        SdlWindowView::Config config;
        config.width = w;
        config.height = h;
        config.vsync = false;
        std::string error;
        view = SdlWindowView::create(config, &error);
        // Without a window the scene and layer stay null, so each test must check view first and
        // skip with reason before it touches anything else.
        if (!view) {
            reason = error;
            return;
        }
        // EXACT_FIT scales each axis by itself: in an 800 by 600 window one pixel is 2.4 design
        // points across and 1.8 up.
        view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
        Director* d = driver.director();
        d->setOpenGLView(view);
        d->setRenderer(view->createRenderer());
        scene = Scene::create();
        layer = InputLayer::create();
        scene->addChild(layer);
        d->runWithScene(scene);
        // One frame runs before a test sends any input, so the events meet a scene that has
        // already been stepped.
        driver.step();
    }
    TestDriver driver;
    SdlWindowView* view = nullptr;
    Scene* scene = nullptr;
    InputLayer* layer = nullptr;
    std::string reason;
};

}  // namespace

// Window y grows downwards and design y upwards, so y is flipped before it is scaled. At 800 by
// 600 the press at (400, 300) becomes 400 * 2.4 = 960 and (600 - 300) * 1.8 = 540, and the drag to
// (200, 150) becomes 480 and 450 * 1.8 = 810. At 1280 by 720 both factors are 1.5 and the same
// design points result.
TEST(SdlWindow, MousePressDragReleaseAreTouchesInDesignPoints) {
    struct Case {
        int w, h;
    } cases[] = {{800, 600}, {1280, 720}};
    for (const Case& c : cases) {
        WindowStage stage(c.w, c.h);
        if (!stage.view) GTEST_SKIP() << stage.reason;
        stage.view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, c.w / 2, c.h / 2));
        stage.view->handleEvent(mouse(SDL_MOUSEMOTION, c.w / 4, c.h / 4));
        stage.view->handleEvent(mouse(SDL_MOUSEBUTTONUP, 0, c.h));
        // Motion without a button held is no touch.
        stage.view->handleEvent(mouse(SDL_MOUSEMOTION, 10, 10));
        const auto& e = stage.layer->events;
        ASSERT_EQ(e.size(), 3u) << c.w;
        EXPECT_EQ(e[0].what, "began");
        EXPECT_NEAR(e[0].where.x, 960, 0.01);
        EXPECT_NEAR(e[0].where.y, 540, 0.01);
        EXPECT_EQ(e[1].what, "moved");
        EXPECT_NEAR(e[1].where.x, 480, 0.01);
        EXPECT_NEAR(e[1].where.y, 810, 0.01);  // a quarter down from the top
        EXPECT_EQ(e[2].what, "ended");
        EXPECT_NEAR(e[2].where.x, 0, 0.01);
        EXPECT_NEAR(e[2].where.y, 0, 0.01);
    }
}

TEST(SdlWindow, EscapeAndBackspaceAreTheBackKeys) {
    WindowStage stage(640, 360);
    if (!stage.view) GTEST_SKIP() << stage.reason;
    stage.view->handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    stage.view->handleEvent(key(SDL_KEYUP, SDLK_ESCAPE));
    stage.view->handleEvent(key(SDL_KEYUP, SDLK_BACKSPACE));
    stage.view->handleEvent(key(SDL_KEYUP, SDLK_AC_BACK));
    stage.view->handleEvent(key(SDL_KEYUP, SDLK_CAPSLOCK));  // ignored
    // One entry for each release that maps to a key: Escape gives 6, Backspace 7 and the
    // Android-style back key 6 again. Caps Lock adds none.
    EXPECT_EQ(stage.layer->keys, (std::vector<int>{6, 7, 6}));
    EXPECT_EQ(SdlWindowView::keyCodeFor(SDLK_a), KeyCode::KEY_A);
}

// The host's shortcut keys never reach the game; the others do, both ways.
TEST(SdlWindow, TheHostKeepsItsOwnKeys) {
    WindowStage stage(640, 360);
    if (!stage.view) GTEST_SKIP() << stage.reason;
    std::vector<std::string> host;
    stage.view->setHostKeyHandler([&](SDL_Keycode k, bool pressed) {
        // The handler's answer decides who gets the key: false passes it on to the layer, true
        // keeps it with the host.
        if (k != SDLK_a) return false;
        host.push_back(pressed ? "a down" : "a up");
        return true;
    });
    for (SDL_Keycode k : {SDLK_a, SDLK_ESCAPE}) {
        stage.view->handleEvent(key(SDL_KEYDOWN, k));
        stage.view->handleEvent(key(SDL_KEYUP, k));
    }
    EXPECT_EQ(host, (std::vector<std::string>{"a down", "a up"}));
    EXPECT_EQ(stage.layer->keys, (std::vector<int>{6}));
    // With the handler removed, the same key that was held back above must now arrive at the
    // layer.
    stage.view->setHostKeyHandler(nullptr);
    stage.view->handleEvent(key(SDL_KEYUP, SDLK_a));
    EXPECT_EQ(stage.layer->keys, (std::vector<int>{6, static_cast<int>(KeyCode::KEY_A)}));
}

TEST(SdlWindow, MinimiseAndRestoreCallTheApplication) {
    RecordingApp app;
    WindowStage stage(640, 360);
    if (!stage.view) GTEST_SKIP() << stage.reason;
    // Left pressed on purpose, so that there is a touch to cancel when the window goes away.
    stage.view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    stage.view->handleEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    stage.view->handleEvent(window(SDL_WINDOWEVENT_HIDDEN));  // already in the background
    EXPECT_TRUE(stage.view->isInBackground());
    // The touch held at that moment is cancelled; clicks while away do nothing.
    ASSERT_FALSE(stage.layer->events.empty());
    EXPECT_EQ(stage.layer->events.back().what, "cancelled");
    stage.view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    // A click that got through would have put "began" at the end of the list.
    EXPECT_EQ(stage.layer->events.back().what, "cancelled");
    stage.view->handleEvent(window(SDL_WINDOWEVENT_RESTORED));
    stage.view->handleEvent(window(SDL_WINDOWEVENT_SHOWN));
    // Two events went each way, but only the first of each pair changes the state, so each call
    // appears once.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_FALSE(stage.view->isInBackground());
}

TEST(SdlWindow, ResizingKeepsTheDesignAreaFillingTheWindow) {
    WindowStage stage(640, 360);
    if (!stage.view) GTEST_SKIP() << stage.reason;
    // After the change to 400 by 300 the factors are 4.8 and 3.6, so the point (100, 75) maps to
    // 100 * 4.8 = 480 and (300 - 75) * 3.6 = 810.
    stage.view->handleEvent(window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300));
    EXPECT_EQ(stage.view->getFrameSize(), Size(400, 300));
    Vec2 p = stage.view->convertFrameToDesign(Vec2(100, 75));
    EXPECT_NEAR(p.x, 480, 0.01);
    EXPECT_NEAR(p.y, 810, 0.01);
    stage.view->handleEvent(window(SDL_WINDOWEVENT_CLOSE));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    stage.view->handleEvent(quit);
    EXPECT_TRUE(stage.view->windowShouldClose());
}

TEST(SdlWindow, FramesDrawIntoTheWindow) {
    WindowStage stage(320, 180);
    if (!stage.view) GTEST_SKIP() << stage.reason;
    Sprite* s = solidSprite(960, 540, Color4B(255, 0, 0, 255));
    s->setPosition(Vec2(960, 540));
    stage.scene->addChild(s);
    stage.driver.step();
    // The director holds the renderer that WindowStage took from the view, which is what the
    // downcast relies on.
    auto* renderer = static_cast<SdlRenderer*>(stage.driver.director()->getRenderer());
    // The sprite is the one thing drawn: the input layer in the same scene must add no quad of its
    // own.
    EXPECT_EQ(renderer->getLastFrameStats().quads, 1);
    EXPECT_EQ(renderer->getLastFrameStats().drawCalls, 1);
}

// A window of another shape than the picture keeps the picture's proportions:
// presses land where the picture shows them, and a press on a bar is no touch.
TEST(SdlWindow, APictureThatKeepsItsProportionsMapsPressesAroundItsBars) {
    struct Case {
        int w, h;          // the window
        int x, y;          // a press, window pixels
        bool touches;      // false: on a bar
        float dx, dy;      // where it lands, design units
    } cases[] = {
        {600, 900, 300, 450, true, 960, 540},      // bars above and below; the centre is the centre
        {600, 900, 0, 282, true, 0, 1077.6f},      // by its top-left corner (its top at 281.25)
        {600, 900, 599, 618, true, 1916.8f, 2.4f}, // by its bottom-right corner
        {600, 900, 300, 100, false, 0, 0},         // the bar above
        {600, 900, 300, 800, false, 0, 0},         // the bar below
        {1600, 450, 800, 225, true, 960, 540},     // bars left and right
        {1600, 450, 400, 225, true, 0, 540},       // the picture's left edge
        {1600, 450, 100, 225, false, 0, 0},        // the bar on the left
        {1600, 450, 1500, 10, false, 0, 0},        // the bar on the right
    };
    for (const Case& c : cases) {
        WindowStage stage(c.w, c.h);
        if (!stage.view) GTEST_SKIP() << stage.reason;
        stage.view->forceResolutionPolicy(ResolutionPolicy::SHOW_ALL);
        stage.view->handleEvent(mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        stage.view->handleEvent(mouse(SDL_MOUSEBUTTONUP, c.x, c.y));
        const auto& e = stage.layer->events;
        ASSERT_EQ(e.size(), c.touches ? 2u : 0u) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        if (!c.touches) continue;
        EXPECT_NEAR(e[0].where.x, c.dx, 0.01) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        EXPECT_NEAR(e[0].where.y, c.dy, 0.01) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        // The game's own choice of policy does not undo the host's.
        stage.view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
        EXPECT_EQ(stage.view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    }
}
