#include "desktop/Session.h"

#include "desktop/Host.h"
#include "engine/app/Director.h"
#include "engine/app/GLView.h"
#include "engine/network/HttpClient.h"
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
    // Replies reach the game at moments that depend on the network: kept, so
    // that a replay hands each one over at the same moment in any mode.
    engine::HttpClient::getInstance()->setDispatchObserver(
        [this](std::uint64_t id) { _recorder.reply(id, _inFrame); });
    _recording = true;
    return true;
}

void SessionDriver::step(float seconds) {
    _inFrame = true;
    engine::Director::getInstance()->mainLoop(seconds);
    _inFrame = false;
    // The step is written after the frame, so the replies the frame handed
    // over stand before it, with the input that came before the frame.
    if (_recording) _recorder.step(static_cast<double>(seconds));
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
    if (engine::HttpClient::hasInstance()) engine::HttpClient::getInstance()->setDispatchObserver(nullptr);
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
