#pragma once
// The application delegate: the game's object that the host calls when the
// app has launched, goes to the background and comes back. The host owns
// the frame loop (Director::mainLoop).
namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one live application object, or null.
    static Application* getInstance();

    // Set up the view and run the first scene; false stops the app.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace engine
