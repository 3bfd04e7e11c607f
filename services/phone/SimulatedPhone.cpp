/*
 * Plays the phone around the game: the constructor hooks handlers into the bridge and the
 * application's URL opener, and these turn requests into notices, trips out of the game and
 * advertisements. Starting one only sets a countdown; update() runs it down and makes what follows
 * happen, so without those calls a trip never ends. Trips and advertisements have separate
 * countdowns but share one notice panel, where newer text replaces older.
 */
#include "services/phone/SimulatedPhone.h"

#include "engine/app/Application.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "services/bridge/InProcessBridge.h"
#include "services/social/SimulatedSocialNetwork.h"

#include <algorithm>

namespace services {

namespace {

constexpr float kNoticeFontSize = 40;
constexpr float kNoticePadding = 30;
constexpr float kNoticeWidth = 1400;  // design units; longer notices wrap

}  // namespace

SimulatedPhone::SimulatedPhone(InProcessBridge* bridge, SimulatedSocialNetwork* network)
    : _bridge(bridge), _network(network) {
    install();
}

// The hooks capture this, so they are taken back before the object goes. The notification node is
// cleared only if it is still this phone's overlay, which leaves another owner's node in place.
SimulatedPhone::~SimulatedPhone() {
    engine::Application::setUrlOpener(nullptr);
    if (_bridge) {
        _bridge->setNoticeHandler(nullptr);
        _bridge->setLeaveAppHandler(nullptr);
        _bridge->restoreDefaultAnswer("showInterstitial");
        _bridge->restoreDefaultAnswer("checkForTwitterFollow");
    }
    if (_overlay && engine::Director::hasInstance() &&
        engine::Director::getInstance()->getNotificationNode() == _overlay.get())
        engine::Director::getInstance()->setNotificationNode(nullptr);
}

void SimulatedPhone::install() {
    _bridge->setNoticeHandler([this](const std::string& text) { showNotice(text); });
    _bridge->setLeaveAppHandler([this](const std::string&) { leaveApp("Twitter"); });
    _bridge->setAnswer("showInterstitial", [this](InProcessBridge&, const engine::ValueMap&) { playAdView(); });
    _bridge->setAnswer("checkForTwitterFollow", [this](InProcessBridge& app, const engine::ValueMap&) {
        using Follow = SimulatedSocialSettings::Follow;
        const Follow follows = _network ? _network->settings().follows : Follow::No;
        engine::ValueMap answer;
        // Follow::Missing still posts the event, only without the "following" key. Otherwise the
        // value is the text "true" or "false", not a boolean; with no network it is "false".
        if (follows != Follow::Missing) answer["following"] = engine::Value(follows == Follow::Yes ? "true" : "false");
        app.post("handleTwitterFollow", answer);
    });
    engine::Application::setUrlOpener([this](const std::string& url) {
        engine::log("phone: the browser opens %s", url.c_str());
        if (_network) _network->browse(url);
        leaveApp("the browser (" + url + ")");
        return true;
    });
}

float SimulatedPhone::awaySeconds() const { return _network ? _network->settings().away : kDefaultAwaySeconds; }
float SimulatedPhone::adSeconds() const { return _network ? _network->settings().adLength : kDefaultAdSeconds; }

void SimulatedPhone::leaveApp(const std::string& where) {
    if (_trip != Trip::None) return;
    // The notice shows for a moment before the game leaves, so the player
    // sees where it went.
    showNotice("Leaving the game for " + where + "...");
    _trip = Trip::LeavingSoon;
    _tripLeft = kLeadInSeconds;
}

void SimulatedPhone::playAdView() {
    if (_adLeft > 0) return;
    showNotice("Advertisement: Zarketa Assault, now with more terrorists!");
    // With a length of zero or less update() would skip the advertisement and its view would never
    // be reported; a tiny positive length lets a following update end it.
    _adLeft = std::max(adSeconds(), 0.001f);
}

// One call advances a trip by at most one stage, and time left over is dropped: with the 0.6 s
// lead-in and 1.5 s away, a single update(5) only reaches Away and the full 1.5 s still follow.
void SimulatedPhone::update(float dt) {
    if (_trip != Trip::None) {
        _tripLeft -= dt;
        if (_tripLeft <= 0) {
            engine::Application* app = engine::Application::getInstance();
            if (_trip == Trip::LeavingSoon) {
                _trip = Trip::Away;
                _tripLeft = awaySeconds();
                engine::log("phone: the game goes to the background for %.1f s", static_cast<double>(_tripLeft));
                if (app) app->applicationDidEnterBackground();
            } else {
                // Reset before the foreground call, so code that runs in it finds isAway() false
                // and can start a new trip.
                _trip = Trip::None;
                engine::log("phone: back in the game");
                if (app) app->applicationWillEnterForeground();
                showNotice("Back in the game");
            }
        }
    }
    if (_adLeft > 0) {
        _adLeft -= dt;
        if (_adLeft <= 0) {
            // Zeroed before the report, so a listener can start the next advertisement from within
            // the call.
            _adLeft = 0;
            // Reported as the app would: to whatever screen listens for it.
            if (!_bridge->call("awardPointsForAdView")) engine::log("phone: advertisement seen; nobody rewards it here");
        }
    }
    if (_noticeLeft > 0) {
        _noticeLeft -= dt;
        if (_noticeLeft <= 0 && _noticePanel) _noticePanel->setVisible(false);
    }
}

void SimulatedPhone::buildNotice() {
    // Built once, at the first notice that finds a director; until then notices are only logged.
    if (_overlay || !engine::Director::hasInstance()) return;
    _overlay = engine::Node::create();
    _noticePanel = engine::LayerColor::create(engine::Color4B(20, 20, 28, 215));
    _noticePanel->setVisible(false);
    _overlay->addChild(_noticePanel);
    _noticeLabel = engine::Label::createWithTTF("", engine::ui::Button::getDefaultTitleFont(), kNoticeFontSize,
                                                engine::Size::ZERO, engine::TextHAlignment::CENTER);
    if (_noticeLabel) {
        _noticeLabel->setMaxLineWidth(kNoticeWidth);
        _noticeLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
        _noticePanel->addChild(_noticeLabel);
    }
}

void SimulatedPhone::showNotice(const std::string& text) {
    engine::log("phone: notice \"%s\"", text.c_str());
    buildNotice();
    if (!_noticePanel) return;
    engine::Director* director = engine::Director::getInstance();
    if (director->getNotificationNode() != _overlay.get()) director->setNotificationNode(_overlay);
    engine::Size textSize(kNoticeWidth, kNoticeFontSize);
    if (_noticeLabel) {
        _noticeLabel->setString(text);
        textSize = _noticeLabel->getContentSize();
    }
    // A dark band across the top of the screen, the text centred on it.
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    // Text 600 wide and 48 high gives a band of 660 by 108; on a visible area of 1920 by 1080 with
    // its origin at 0,0 it is placed at x 630, y 932, which leaves 40 units above it.
    const engine::Size band(textSize.width + 2 * kNoticePadding, textSize.height + 2 * kNoticePadding);
    _noticePanel->setContentSize(band);
    _noticePanel->setPosition(origin.x + (visible.width - band.width) / 2,
                              origin.y + visible.height - band.height - 40);
    if (_noticeLabel) _noticeLabel->setPosition(band.width / 2, band.height / 2);
    _noticePanel->setVisible(true);
    // Starts over with each notice, so one that replaces another also gets its full time.
    _noticeLeft = kNoticeSeconds;
}

std::string SimulatedPhone::currentNotice() const {
    if (!_noticePanel || !_noticePanel->isVisible() || !_noticeLabel) return "";
    return _noticeLabel->getString();
}

}  // namespace services
