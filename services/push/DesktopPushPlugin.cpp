/*
 * Gives the game a push plug-in that contacts no server: initialize and sendTag only record what
 * they get, and deliverNotification hands a message straight to the stored handler. The user and
 * registration ids are random, made when first needed and kept in a small JSON file so that later
 * runs report the same ones. requestIds answers later, from a scheduler timer, so its callback
 * comes only while that scheduler is being run.
 */
#include "services/push/DesktopPushPlugin.h"

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/plugin/PluginManager.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <random>

namespace services {

namespace {

// Each draw from the device supplies up to eight digits, four bits at a time from the low end, so
// 32 digits take four draws and 64 take eight.
std::string randomHex(std::size_t digits) {
    static const char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    text.reserve(digits);
    while (text.size() < digits) {
        unsigned bits = device();
        for (int i = 0; i < 8 && text.size() < digits; ++i, bits >>= 4) text.push_back(kHex[bits & 0xf]);
    }
    return text;
}

// A stored member: a non-empty string, else "".
std::string stringMember(const rapidjson::Document& doc, const char* name) {
    auto it = doc.FindMember(name);
    if (it == doc.MemberEnd() || !it->value.IsString()) return "";
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace

DesktopPushPlugin::DesktopPushPlugin(DesktopPushSettings settings, engine::Scheduler* scheduler)
    : _settings(std::move(settings)), _scheduler(scheduler) {}

// Timers from requestIds capture this, so those still waiting are removed and their callbacks
// never run. The director is asked for only if it exists at this point.
DesktopPushPlugin::~DesktopPushPlugin() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    } else if (engine::Director::hasInstance()) {
        engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    }
}

engine::Scheduler* DesktopPushPlugin::scheduler() const {
    return _scheduler ? _scheduler : engine::Director::getInstance()->getScheduler();
}

void DesktopPushPlugin::initialize(const std::string& appId, const std::string& senderId,
                                   NotificationHandler handler, bool autoRegister) {
    _initialized = true;
    _appId = appId;
    _senderId = senderId;
    _handler = std::move(handler);
    _autoRegister = autoRegister;
    engine::logDebug("push: set up for application %s, sender %s", appId.c_str(), senderId.c_str());
}

void DesktopPushPlugin::sendTag(const std::string& key, const std::string& value) {
    _tags[key] = value;
    engine::logDebug("push: tag %s = %s", key.c_str(), value.c_str());
}

void DesktopPushPlugin::requestIds(IdsCallback callback) {
    ++_pending;
    // Each request gets its own key, "push.ids.1", "push.ids.2" and so on, so that several can
    // wait side by side as separate timers on the same target.
    const std::string key = "push.ids." + std::to_string(++_nextKey);
    scheduler()->schedule(
        [this, callback = std::move(callback)](float) {
            --_pending;
            // Copies: the callback may unload this plug-in.
            const std::string user = userId();
            const std::string registration = registrationId();
            if (callback) callback(user, registration);
        },
        this, 0.0f, 0, _settings.delay, false, key);
}

bool DesktopPushPlugin::deliverNotification(const std::string& message, const std::string& additionalData,
                                            bool isActive) {
    if (!_handler) return false;
    // Called through a copy, so the running function stays alive if the handler calls initialize
    // again or destroys the plug-in.
    NotificationHandler handler = _handler;
    handler(message, additionalData, isActive);
    return true;
}

const std::string& DesktopPushPlugin::userId() {
    loadIds();
    return _userId;
}

const std::string& DesktopPushPlugin::registrationId() {
    loadIds();
    return _registrationId;
}

std::string DesktopPushPlugin::idsPath() const {
    if (engine::FileUtils::isAbsolutePath(_settings.idsFile)) return _settings.idsFile;
    return engine::FileUtils::getInstance()->getWritablePath() + _settings.idsFile;
}

void DesktopPushPlugin::loadIds() {
    if (_idsLoaded) return;
    // Set before any work, so one attempt is made per object and its ids stay the same even when
    // the file can't be read or written.
    _idsLoaded = true;
    const std::string path = idsPath();
    auto* files = engine::FileUtils::getInstance();
    if (files->isFileExist(path)) {
        const std::string text = files->getStringFromFile(path);
        rapidjson::Document doc;
        doc.Parse(text.c_str(), text.size());
        if (!doc.HasParseError() && doc.IsObject()) {
            _userId = stringMember(doc, "userId");
            _registrationId = stringMember(doc, "registrationId");
            // Both ids are needed: if either is missing, empty or not a string, the file counts as
            // unreadable and both are replaced.
            if (!_userId.empty() && !_registrationId.empty()) return;
        }
        // Kept for whoever wants to look at it; new ids replace it.
        const std::string aside = path + ".bad";
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            engine::logWarning("push: the ids file %s could not be read; kept it as %s and made new ids", path.c_str(),
                        aside.c_str());
        } else {
            engine::logError("push: the ids file %s could not be read nor moved aside; these ids last this run only",
                        path.c_str());
            // These ids are not written, so the file that could not be moved is left as it was.
            _userId = makeUserId();
            _registrationId = makeRegistrationId();
            return;
        }
    }
    _userId = makeUserId();
    _registrationId = makeRegistrationId();

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("userId");
    writer.String(_userId.c_str());
    writer.Key("registrationId");
    writer.String(_registrationId.c_str());
    writer.EndObject();
    if (!files->writeStringToFile(buffer.GetString(), path)) {
        engine::logError("push: cannot write the ids file %s; these ids last this run only", path.c_str());
    }
}

std::string DesktopPushPlugin::makeUserId() {
    std::string hex = randomHex(32);
    hex[12] = '4';                                     // version 4
    // The low two bits of the random digit pick the variant digit: 'e' is 14, 14 & 3 is 2, which
    // gives 'a'.
    hex[16] = "89ab"[std::stoi(hex.substr(16, 1), nullptr, 16) & 3];  // variant 10xx
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string DesktopPushPlugin::makeRegistrationId() { return "desktop:" + randomHex(64); }

void DesktopPushPlugin::registerPlugin(DesktopPushSettings settings) {
    // The factory holds its own copy of the settings, since it can run after this call has
    // returned.
    engine::plugin::PluginManager::getInstance()->registerPlugin(
        engine::plugin::kPushPluginName,
        [settings] { return std::make_unique<DesktopPushPlugin>(settings); });
}

}  // namespace services
