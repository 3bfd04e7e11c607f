// The stored profile text (the settings store's "UserProfile" value) from
// arbitrary bytes: loading it either fills the profile or clears it, saving
// and loading again gives the same fields, and the log never shows the id.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes/UserProfile.h"
#include "FuzzSupport.h"
#include "engine/storage/UserDefault.h"

#include <rapidjson/document.h>

using zk_fuzz::check;

namespace {

std::string fieldsOf(const UserProfile& p) {
    const std::string parts[] = {p.getID(),        p.getUserName(), p.getEmail(),     p.getPhoneNo(),
                                 p.getGender(),    p.getFirstName(), p.getLastName(), p.getPushId(),
                                 p.getPushRegId(), p.getPicture(),  p.getLocation(),  p.getFacebookID(),
                                 p.getUserAgent()};
    std::string out;
    for (const std::string& part : parts) out += std::to_string(part.size()) + ":" + part + "|";
    return out;
}

// The log shows the profile's member names and fixed text: an id found there
// is no leak when it is part of those.
bool idMayShow(const std::string& id, const std::string& text) {
    static const std::string fixed =
        "creating user profile instance\nloading user profile data\nafter loading user profile data\n"
        "profileString: {<not a string>,:<0123456789 bytes>} (not a JSON object, 0123456789 bytes)";
    if (fixed.find(id) != std::string::npos) return true;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        if (name.find(id) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    static std::string logged;
    static bool started = [] {
        // No file: the store keeps values in memory, so each input starts alike.
        engine::UserDefault::setDatabasePath("/dev/null/zk-fuzz/settings.db");
        engine::addLogSink([](engine::LogLevel, const std::string& line) { logged += line + "\n"; });
        return true;
    }();
    (void)started;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);

    engine::UserDefault::getInstance()->setStringForKey(UserProfile::kSettingsKey, text);
    UserProfile::destroyInstance();
    logged.clear();
    UserProfile* profile = UserProfile::getInstance();
    const std::string loaded = fieldsOf(*profile);
    const std::string id = profile->getID();
    if (id.size() >= 6 && logged.find(id) != std::string::npos && !idMayShow(id, text))
        check(false, "the log shows the stored id", text + "\n---\n" + logged);

    profile->saveData();
    UserProfile::destroyInstance();
    profile = UserProfile::getInstance();
    check(fieldsOf(*profile) == loaded, "saving and loading again keeps every field", text);
    UserProfile::destroyInstance();
    check(watch.assertions == assertionsBefore, "loading raises no assertion", text);
    return 0;
}
