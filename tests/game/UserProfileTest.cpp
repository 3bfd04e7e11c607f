/*
 * Checks how a user profile is saved to and loaded from the settings store as one JSON string
 * under a single key. The fixture gives each test a temporary settings database and an in-process
 * bridge that records the messages sent through it. Tests either write through the setters and
 * saveData or plant raw text under the key, then drop both singletons so that the next getInstance
 * has to load again. Results are read back through the getters and compared by position, so the
 * helpers and the expected lists share one field order.
 */
#include "Classes/UserProfile.h"

#include "engine/storage/UserDefault.h"
#include "engine/testing/LogCapture.h"
#include "engine/testing/TempDir.h"
#include "services/bridge/InProcessBridge.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

using engine::UserDefault;

namespace {

// The thirteen fields by their stored member names, read through the getters.
std::vector<std::pair<std::string, std::string>> fieldsOf(const UserProfile* p) {
    // The position counts as well as the name: setAll and the expected lists of the load table use
    // the same indices, for example 4 for gender and 12 for the user agent.
    return {{"id", p->getID()},
            {"userName", p->getUserName()},
            {"email", p->getEmail()},
            {"phoneNo", p->getPhoneNo()},
            {"gender", p->getGender()},
            {"firstName", p->getFirstName()},
            {"lastName", p->getLastName()},
            {"pushId", p->getPushId()},
            {"pushRegId", p->getPushRegId()},
            {"picture", p->getPicture()},
            {"location", p->getLocation()},
            {"facebookId", p->getFacebookID()},
            {"user-agent", p->getUserAgent()}};
}

// Needs at least thirteen strings, since the indexing is unchecked. Entry i sets the field that
// fieldsOf returns at i.
void setAll(UserProfile* p, const std::vector<std::string>& v) {
    p->setID(v[0]);
    p->setUserName(v[1]);
    p->setEmail(v[2]);
    p->setPhoneNo(v[3]);
    p->setGender(v[4]);
    p->setFirstName(v[5]);
    p->setLastName(v[6]);
    p->setPushId(v[7]);
    p->setPushRegId(v[8]);
    p->setPicture(v[9]);
    p->setLocation(v[10]);
    p->setFacebookID(v[11]);
    p->setUserAgent(v[12]);
}

// Compared as exact text, so member order and the absence of whitespace both count. The two
// literals join into one string.
const char* const kAllEmpty =
    R"({"id":"","userName":"","email":"","phoneNo":"","gender":"","firstName":"","lastName":"","pushId":"",)"
    R"("pushRegId":"","picture":"","location":"","facebookId":"","user-agent":""})";

class UserProfileTest : public ::testing::Test {
protected:
    // The singletons go first, so the settings store created next opens under the temporary path.
    // The bridge must be in place before the first getInstance, because a first run sends a
    // message through it.
    void SetUp() override {
        UserProfile::destroyInstance();
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath(dir.file("settings.db"));
        auto app = std::make_unique<services::InProcessBridge>();
        // The raw pointer is taken before the move hands ownership to NativeBridge.
        bridge = app.get();
        services::NativeBridge::setInstance(std::move(app));
    }
    // Runs before the fixture's members are destroyed, so the temporary directory still exists
    // while the stores are dropped.
    void TearDown() override {
        UserProfile::destroyInstance();
        UserDefault::destroyInstance();
        UserDefault::setDatabasePath("");
        services::NativeBridge::destroyInstance();
    }
    // A fresh process as far as the profile and the settings store go.
    UserProfile* reload() {
        UserProfile::destroyInstance();
        UserDefault::destroyInstance();
        // Earlier log lines and messages are cleared before the profile is created again, so
        // whatever a test finds afterwards comes from this load alone.
        logs.clear();
        bridge->clearSent();
        return UserProfile::getInstance();
    }
    // Writes the text past UserProfile, which lets a test plant content that saveData would not
    // produce, such as broken JSON.
    UserProfile* loadStored(const std::string& text) {
        UserDefault::getInstance()->setStringForKey(UserProfile::kSettingsKey, text);
        return reload();
    }
    std::string stored() const { return UserDefault::getInstance()->getStringForKey(UserProfile::kSettingsKey); }
    bool logged(const std::string& line) const { return logs.contains(line); }

    engine::TempDir dir{"zk-profile"};
    engine::LogCapture logs;
    // Not owned; valid only from SetUp until TearDown destroys the bridge.
    services::InProcessBridge* bridge = nullptr;
};

TEST_F(UserProfileTest, FirstRunStartsEmptyAndAsksForTheUserAgentOnce) {
    UserProfile* p = UserProfile::getInstance();
    // A second call must neither load nor ask again; a repeat would show up in the messages and
    // log lines compared below.
    UserProfile::getInstance();
    for (const auto& [name, value] : fieldsOf(p)) EXPECT_EQ(value, "") << name;
    EXPECT_EQ(bridge->sentNames(), std::vector<std::string>{"fetchUserAgent"});
    EXPECT_TRUE(bridge->sentMessages().front().params.empty());
    const std::vector<std::string> expected = {"creating user profile instance", "loading user profile data",
                                               "profileString: ", "after loading user profile data"};
    // Lines from other code are dropped, but repeats of the expected ones are kept, so a second
    // load or a changed order fails the comparison.
    std::vector<std::string> own;
    for (const auto& line : logs.lines())
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) own.push_back(line);
    EXPECT_EQ(own, expected);
}

TEST_F(UserProfileTest, EmptyProfileIsStoredAsThirteenEmptyStringsInMemberOrder) {
    UserProfile::getInstance()->saveData();
    EXPECT_EQ(stored(), kAllEmpty);
}

TEST_F(UserProfileTest, MembersAreWrittenInTheStoredOrderWhateverTheFieldOrder) {
    UserProfile* p = UserProfile::getInstance();
    // All values differ, so two swapped fields cannot go unnoticed.
    setAll(p, {"i", "u", "e", "ph", "g", "f", "l", "pu", "pr", "pi", "lo", "fb", "ua"});
    p->saveData();
    EXPECT_EQ(stored(), R"({"id":"i","userName":"u","email":"e","phoneNo":"ph","gender":"g","firstName":"f",)"
                        R"("lastName":"l","pushId":"pu","pushRegId":"pr","picture":"pi","location":"lo",)"
                        R"("facebookId":"fb","user-agent":"ua"})");
}

TEST_F(UserProfileTest, AwkwardTextSurvivesASaveAndAReload) {
    // One value per field by position. The one with an embedded NUL passes its length, 3 + 1 + 6 =
    // 10, because a plain literal would end at the NUL.
    const std::vector<std::string> values = {
        "5f1c0a\"quoted\"",
        "back\\slash \\\\ and \\\"",
        "new\nline\ttab\rcr\b\f",
        std::string("nul\0inside", 10),
        "\x01\x1f\x7f control",
        "Zoë Ångström",
        "東京都",
        "emoji \xF0\x9F\x8E\x96",
        "</script>&amp;",
        "{\"id\":\"injected\"}",
        "",
        "   spaces   ",
        "Mozilla/5.0 (Linux; Android 13) \"quoted\" \\ AppleWebKit/537.36",
    };
    UserProfile* p = UserProfile::getInstance();
    setAll(p, values);
    p->saveData();

    const std::string text = stored();
    rapidjson::Document doc;
    // The flag turns malformed UTF-8 into a parse error, which the parser would otherwise let
    // through.
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    ASSERT_FALSE(doc.HasParseError()) << text;
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc.MemberCount(), 13u);
    // Compact: writing the parsed document again gives the very same text.
    rapidjson::StringBuffer rewritten;
    rapidjson::Writer<rapidjson::StringBuffer> writer(rewritten);
    doc.Accept(writer);
    EXPECT_EQ(std::string(rewritten.GetString(), rewritten.GetSize()), text);
    // The line break inside the third value must be stored as an escape, not as a raw character.
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // Copied before reload, which destroys the instance p points to.
    const auto before = fieldsOf(p);
    UserProfile* again = reload();
    EXPECT_EQ(fieldsOf(again), before);
    EXPECT_EQ(bridge->countSent("fetchUserAgent"), 0);
}

// One row of the load table: the text planted in the store and the fields it must give. The label
// serves both as printed value and as source of the test name.
struct LoadCase {
    const char* label;
    std::string stored;
    // Expected fields in stored member order; empty = all thirteen empty.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the object's
// raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class UserProfileLoadTest : public UserProfileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserProfileLoadTest, LoadsAsTheRulesSay) {
    const LoadCase& c = GetParam();
    UserProfile* p = loadStored(c.stored);
    std::vector<std::string> expected = c.expected;
    if (expected.empty()) expected.assign(13, "");
    const auto fields = fieldsOf(p);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].second, expected[i]) << fields[i].first;
    // Even text that cannot be used has to reach the end of the load.
    EXPECT_TRUE(logged("after loading user profile data"));
    // Only a profile that was never stored asks the app for the user agent.
    EXPECT_EQ(bridge->countSent("fetchUserAgent"), 0);
}

// Both arguments are pasted in unescaped, so they must not contain quotes or backslashes.
std::string full(const std::string& email, const std::string& userName) {
    return R"({"id":"abc123","userName":")" + userName + R"(","email":")" + email +
           R"(","phoneNo":"555","gender":"female","firstName":"Ada","lastName":"Obi","pushId":"p1",)"
           R"("pushRegId":"r1","picture":"http://x/y.png","location":"Lagos","facebookId":"fb9","user-agent":"UA"})";
}

// Well-formed JSON with 100000 nested arrays in an unrelated member, a depth that could exhaust
// the stack of a recursive parser. The table still expects the id "x" to load.
std::string deepNesting() {
    std::string s = R"({"id":"x","n":)";
    s += std::string(100000, '[');
    s += std::string(100000, ']');
    return s + "}";
}

// A member that is missing or not a string gives an empty field while the others still load. The
// id differs: with "id":7 the user name "ada" survives, but with no id member at all the whole
// profile stays empty. The same goes for text that fails to parse, has trailing characters or has
// a root other than an object.
INSTANTIATE_TEST_SUITE_P(
    Table, UserProfileLoadTest,
    ::testing::Values(
        LoadCase{"complete", full("a@b.c", "ada"),
                 {"abc123", "ada", "a@b.c", "555", "female", "Ada", "Obi", "p1", "r1", "http://x/y.png", "Lagos",
                  "fb9", "UA"}},
        LoadCase{"email longer than the user name", full("a.very.long.address@example.org", "al"),
                 {"abc123", "al", "a.very.long.address@example.org", "555", "female", "Ada", "Obi", "p1", "r1",
                  "http://x/y.png", "Lagos", "fb9", "UA"}},
        LoadCase{"email shorter than the user name", full("q@z", "a rather long display name"),
                 {"abc123", "a rather long display name", "q@z", "555", "female", "Ada", "Obi", "p1", "r1",
                  "http://x/y.png", "Lagos", "fb9", "UA"}},
        LoadCase{"no email member", R"({"id":"abc","userName":"ada","location":"Accra","user-agent":"UA"})",
                 {"abc", "ada", "", "", "", "", "", "", "", "", "Accra", "", "UA"}},
        LoadCase{"members that are not strings",
                 R"({"id":"abc","userName":42,"email":null,"phoneNo":true,"gender":{"a":"b"},"firstName":["x"],)"
                 R"("lastName":"Obi"})",
                 {"abc", "", "", "", "", "", "Obi", "", "", "", "", "", ""}},
        LoadCase{"an id that is not a string", R"({"id":7,"userName":"ada"})",
                 {"", "ada", "", "", "", "", "", "", "", "", "", "", ""}},
        LoadCase{"no id member", R"({"userName":"ada","email":"a@b.c","user-agent":"UA"})", {}},
        LoadCase{"does not parse", R"({"id":"abc","userName":"ada")", {}},
        LoadCase{"trailing text", full("a@b.c", "ada") + "garbage", {}},
        LoadCase{"not JSON at all", "hello", {}},
        LoadCase{"an array root", R"(["id","abc"])", {}},
        LoadCase{"a string root", R"("id")", {}},
        LoadCase{"deep nesting elsewhere", deepNesting(), {"x", "", "", "", "", "", "", "", "", "", "", "", ""}}),
    [](const ::testing::TestParamInfo<LoadCase>& p) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "no id member" becomes
        // "no_id_member". Labels must stay unique after this. The cast is needed because isalnum
        // is undefined for negative char values.
        for (char ch : std::string(p.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(UserProfileTest, TheLoadLineShowsWhichMembersAreFilledButNotTheirContent) {
    loadStored(full("secret@mail.example", "ada"));
    std::string line;
    for (const auto& l : logs.lines())
        if (l.rfind("profileString: ", 0) == 0) line = l;
    // Without this stop, the two checks for absent text would pass on an empty line.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find("abc123"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret@mail.example"), std::string::npos) << line;
    // The address is 6 + 1 + 12 = 19 bytes long, and that length is all the log may show of it.
    EXPECT_NE(line.find("email:<19 bytes>"), std::string::npos) << line;
}

TEST_F(UserProfileTest, SettersDoNotSave) {
    UserProfile* p = UserProfile::getInstance();
    p->setID("unsaved");
    // The setter changes only the object in memory, so the store is still empty and the id is gone
    // after a reload.
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(reload()->getID(), "");
}

}  // namespace
