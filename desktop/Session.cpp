#include "desktop/Session.h"

#include "desktop/Host.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "services/phone/SimulatedPhone.h"

#include <cstdio>

namespace desktop {

bool SessionDriver::begin(const Options& options, unsigned seed, engine::GLView* view, std::string& error) {
    _view = view;
    if (options.record.empty() || !view) return true;
    const engine::Size frame = view->getFrameSize();
    std::vector<std::string> kept = recordedOptions(options.args);
    // A headless run plays the battlefield without being told.
    if (options.headless && options.screen.empty()) kept.insert(kept.end(), {"--screen", "game"});
    if (!_recorder.open(options.record, seed, kept, frame.width, frame.height, error))
        return false;
    view->setInputObserver(&_recorder);
    _recording = true;
    return true;
}

void SessionDriver::step(float seconds) {
    if (_recording) _recorder.step(static_cast<double>(seconds));
    engine::Director::getInstance()->mainLoop(seconds);
}

void SessionDriver::hostPass(float seconds) {
    if (_recording) _recorder.pass(static_cast<double>(seconds));
    updateHost(seconds);
}

void SessionDriver::advert() {
    if (_recording) _recorder.advert();
    if (phone()) phone()->playAdView();
}

bool SessionDriver::end(std::string& error) {
    if (!_recording) return true;
    _recording = false;
    if (_view && _view->getInputObserver() == &_recorder) _view->setInputObserver(nullptr);
    return _recorder.finish(error);
}

bool HostSession::start(const Options& options) { return startHost(options, _seed); }

bool HostSession::launch(const Options& options, const std::string& screen, engine::GLView* view) {
    std::string error;
    _app.emplace();
    if (!_app->applicationDidFinishLaunching()) error = "the game did not launch";
    else if (openFirstScreen(screen, error) &&
             _frames.begin(options, _seed, view ? view : engine::Director::getInstance()->getOpenGLView(), error))
        return true;
    std::fprintf(stderr, "zarketa: %s\n", error.c_str());
    return false;
}

bool HostSession::endRecording() {
    std::string error;
    if (_frames.end(error)) return true;
    std::fprintf(stderr, "zarketa: %s\n", error.c_str());
    return false;
}

void HostSession::shutdown() { shutdownHost(); }

}  // namespace desktop
