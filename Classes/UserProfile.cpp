#include "Classes/UserProfile.h"

#include "engine/base/Log.h"
#include "engine/storage/UserDefault.h"
#include "services/bridge/NativeBridge.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// The persisted member order, which differs from the field order.
#define ZK_PROFILE_MEMBERS(X)            \
    X("id", _id)                         \
    X("userName", _userName)             \
    X("email", _email)                   \
    X("phoneNo", _phoneNo)               \
    X("gender", _gender)                 \
    X("firstName", _firstName)           \
    X("lastName", _lastName)             \
    X("pushId", _pushId)                 \
    X("pushRegId", _pushRegId)           \
    X("picture", _picture)               \
    X("location", _location)             \
    X("facebookId", _facebookId)         \
    X("user-agent", _userAgent)

namespace {

// The log line of a stored profile shows which members are filled and how
// long they are, never their content: the id alone signs the player in, and
// the rest is personal data.
std::string describeForLog(const std::string& text) {
    if (text.empty()) return text;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return "(not a JSON object, " + std::to_string(text.size()) + " bytes)";
    std::string out = "{";
    bool first = true;
    const rapidjson::Value& root = doc;  // const iterators compare without ambiguity in C++20
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        if (!first) out += ",";
        first = false;
        out += std::string(it->name.GetString(), it->name.GetStringLength());
        out += ":";
        if (it->value.IsString())
            out += "<" + std::to_string(it->value.GetStringLength()) + " bytes>";
        else
            out += "<not a string>";
    }
    return out + "}";
}

}  // namespace

void UserProfile::onSingletonCreated() {
    engine::log("creating user profile instance");
    loadData();
}

UserProfile::UserProfile() = default;

void UserProfile::clearFields() {
#define ZK_CLEAR(name, field) field.clear();
    ZK_PROFILE_MEMBERS(ZK_CLEAR)
#undef ZK_CLEAR
}

std::string UserProfile::toJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
// The explicit length keeps a value whole even if it contains a zero byte.
#define ZK_WRITE(name, field)                                                   \
    writer.Key(name);                                                           \
    writer.String(field.data(), static_cast<rapidjson::SizeType>(field.size()));
    ZK_PROFILE_MEMBERS(ZK_WRITE)
#undef ZK_WRITE
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool UserProfile::fillFrom(const std::string& text) {
    rapidjson::Document doc;
    // Iterative parsing: a tampered settings file cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("id")) return false;
    const rapidjson::Value& root = doc;  // const iterators compare without ambiguity in C++20
    auto read = [&root](const char* name) -> std::string {
        auto it = root.FindMember(name);
        if (it == root.MemberEnd() || !it->value.IsString()) return std::string();
        return std::string(it->value.GetString(), it->value.GetStringLength());
    };
#define ZK_READ(name, field) field = read(name);
    ZK_PROFILE_MEMBERS(ZK_READ)
#undef ZK_READ
    return true;
}

void UserProfile::loadData() {
    engine::log("loading user profile data");
    const std::string text = engine::UserDefault::getInstance()->getStringForKey(kSettingsKey, "");
    engine::log("profileString: %s", describeForLog(text).c_str());
    if (text.empty()) {
        clearFields();
        // The app answers later through a screen's "setUserAgent" selector.
        services::NativeBridge::getInstance()->send("fetchUserAgent", engine::ValueMap{});
    } else if (!fillFrom(text)) {
        // Unlike the empty case, unusable text sends no user agent request. The stored text itself
        // stays until the next saveData overwrites it.
        clearFields();
    }
    engine::log("after loading user profile data");
}

void UserProfile::saveData() {
    auto* settings = engine::UserDefault::getInstance();
    // The whole object is replaced, so stored members outside the macro list are dropped.
    settings->setStringForKey(kSettingsKey, toJson());
    settings->flush();
}
