#pragma once
// The application delegate: the game's object that the host calls when the
// app has launched, goes to the background and comes back. The host owns
// the frame loop (Director::mainLoop).
#include <functional>
#include <string>

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one live application object, or null. Not an engine::Singleton:
    // the host makes the object (of its own derived class) and constructing
    // it registers it; nothing is made on first use.
    static Application* getInstance();

    // Set up the view and run the first scene; false stops the app.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Opens a web address outside the game (the device's browser or store
    // app) through the opener the host installed; false, logged, when the
    // host has none or the opener refuses.
    static bool openURL(const std::string& url);
    using UrlOpener = std::function<bool(const std::string& url)>;
    // The host's opener (an empty one removes it).
    static void setUrlOpener(UrlOpener opener);
};

}  // namespace engine
