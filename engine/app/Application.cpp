/*
 * Keeps a global pointer to the live application object and passes web addresses on to an opener
 * function that can be swapped at run time.
 */
#include "engine/app/Application.h"

#include "engine/base/Log.h"

namespace engine {

namespace {
Application* g_application = nullptr;
// Built on first use, so an opener can be installed even while other static objects are still
// being constructed.
Application::UrlOpener& urlOpener() {
    static Application::UrlOpener opener;
    return opener;
}
}  // namespace

Application::Application() {
    ZK_ASSERT(g_application == nullptr, "Application: a second application object was made");
    g_application = this;
}

Application::~Application() {
    // An object that is not the registered one leaves the pointer alone.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

bool Application::openURL(const std::string& url) {
    // A copy: the opener may replace itself.
    UrlOpener opener = urlOpener();
    if (!opener) {
        log("Application::openURL: no way to open \"%s\" here", url.c_str());
        return false;
    }
    if (opener(url)) return true;
    log("Application::openURL: \"%s\" could not be opened", url.c_str());
    return false;
}

void Application::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }

}  // namespace engine
