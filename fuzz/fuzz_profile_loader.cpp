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
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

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

// The same text with every string value replaced by one of the same length
// and other bytes: the log, which may show names and lengths only, must not
// change. "" when the text is not a JSON object (its log shows no content).
std::string withOtherValues(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return "";
    // By index: rapidjson's mutable member iterators compare ambiguously in C++20.
    for (rapidjson::SizeType i = 0; i < doc.MemberCount(); ++i) {
        rapidjson::Value& value = doc.MemberBegin()[i].value;
        if (!value.IsString()) continue;
        const std::string old(value.GetString(), value.GetStringLength());
        const char filler = old.find('#') == std::string::npos ? '#' : '~';
        const std::string replaced(old.size(), filler);
        value.SetString(replaced.data(), static_cast<rapidjson::SizeType>(replaced.size()), doc.GetAllocator());
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // A number the writer cannot write (infinity) leaves nothing to compare.
    if (!doc.Accept(writer)) return "";
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string loadAndLog(const std::string& text, std::string& logged) {
    engine::UserDefault::getInstance()->setStringForKey(UserProfile::kSettingsKey, text);
    UserProfile::destroyInstance();
    logged.clear();
    UserProfile::getInstance();
    return logged;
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

    // The log shows no stored value, the id above all: only names and lengths.
    const std::string other = withOtherValues(text);
    if (!other.empty()) {
        const std::string otherLog = loadAndLog(other, logged);
        const std::string ownLog = loadAndLog(text, logged);
        check(ownLog == otherLog, "the log shows a stored value", text + "\n---\n" + ownLog + "---\n" + otherLog);
    } else {
        loadAndLog(text, logged);
    }
    UserProfile* profile = UserProfile::getInstance();
    const std::string loaded = fieldsOf(*profile);

    profile->saveData();
    UserProfile::destroyInstance();
    profile = UserProfile::getInstance();
    check(fieldsOf(*profile) == loaded, "saving and loading again keeps every field", text);
    UserProfile::destroyInstance();
    check(watch.assertions == assertionsBefore, "loading raises no assertion", text);
    return 0;
}
