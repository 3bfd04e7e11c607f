// The simulated social network answers as the app's platform part would,
// with its delays run by engine scheduler frames.
#include "services/social/SimulatedSocialNetwork.h"

#include "engine/app/Scheduler.h"
#include "engine/testing/LogCapture.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

using services::SimulatedSocialNetwork;
using services::SimulatedSocialSettings;
using Lines = std::vector<std::string>;

namespace {

// Everything the network reports, one line each.
class RecordingListener : public services::SocialNetworkListener {
public:
    // Each report becomes one compact line, for example "state 4 [email,user_likes]". Tests
    // compare whole lists of lines, so a missing, extra or reordered report fails as well as a
    // wrong value.
    void sessionCreated(int state, const std::string& appId, const Lines& permissions) override {
        lines.push_back("created " + std::to_string(state) + " " + appId + " " + join(permissions));
    }
    void sessionStateChanged(int state, const Lines& permissions) override {
        lines.push_back("state " + std::to_string(state) + " " + join(permissions));
    }
    // The JSON is kept out of the line, so tests can match code and error alone. `last` is shared
    // with dialogs and holds the newest answer only.
    void requestCompleted(long code, int error, const std::string& json) override {
        lines.push_back("request " + std::to_string(code) + " " + std::to_string(error));
        last = json;
    }
    void dialogCompleted(long code, int error, const std::string& json) override {
        lines.push_back("dialog " + std::to_string(code) + " " + std::to_string(error));
        last = json;
    }
    static std::string join(const Lines& items) {
        std::string out = "[";
        // The comma goes before every item but the first, so an empty list gives "[]".
        for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
        return out + "]";
    }
    Lines take() {
        Lines out;
        // The swap leaves `lines` empty, so each call returns just what was reported since the one
        // before. `last` is not touched.
        out.swap(lines);
        return out;
    }
    Lines lines;
    std::string last;
};

class SocialNetworkSim : public ::testing::Test {
protected:
    // The listener is set on the class, not on one network, so every network a test makes reports
    // here. It is cleared in TearDown because it is a member of the fixture and dies with it.
    void SetUp() override { services::SocialNetwork::setListener(&listener); }
    void TearDown() override { services::SocialNetwork::setListener(nullptr); }
    // Frames of 1/60 s for the given time.
    void advance(float seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.4 s gives 24.5, cut to 24 frames. Without it a
        // product slightly under 24 would be cut to 23.
        const int frames = static_cast<int>(seconds * 60 + 0.5f);
        for (int i = 0; i < frames; ++i) frame();
    }
    // Time moves only through this fixed step, so the delays don't depend on the machine's speed
    // and a test can check what was reported between two frames.
    void frame() {
        scheduler.beginFrame();
        scheduler.update(1.0f / 60);
    }
    rapidjson::Document lastJson() {
        rapidjson::Document doc;
        // Parsing from a const string copies the text into the document, so the result stays valid
        // when a later answer overwrites `last`.
        doc.Parse(listener.last.c_str());
        EXPECT_FALSE(doc.HasParseError()) << listener.last;
        return doc;
    }
    // A network that has been started and logged in.
    void logIn(SimulatedSocialNetwork& net) {
        net.start();
        net.open(true, {"email", "user_likes"}, 3, 0);
        advance(1);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(net.isSessionOpen());
        // Drops the lines from starting and logging in, so the test's next take() begins with its
        // own reports.
        listener.take();
    }

    // The networks get a pointer to this scheduler. They are locals of the test bodies, so they
    // are gone before the fixture destroys it.
    engine::Scheduler scheduler;
    engine::LogCapture quiet;  // keeps the network's log lines off stderr
    RecordingListener listener;
};

// Goes through apply(), so a mistyped key or value fails the test with apply's message instead of
// quietly leaving the default in place.
SimulatedSocialSettings settingsWith(std::initializer_list<std::pair<const char*, const char*>> entries) {
    SimulatedSocialSettings settings;
    std::string error;
    for (auto& [key, value] : entries) EXPECT_TRUE(settings.apply(key, value, error)) << error;
    return settings;
}

}  // namespace

TEST_F(SocialNetworkSim, StartReportsTheSessionInAtOnce) {
    SimulatedSocialNetwork fresh(SimulatedSocialSettings(), &scheduler);
    fresh.start();
    // No frame has run yet: start reports within the call, unlike open, whose reports need frames.
    EXPECT_EQ(listener.take(), Lines{"created 1 100000000000000 []"});

    SimulatedSocialNetwork stored(settingsWith({{"stored-login", "yes"}, {"app-id", "555"}}), &scheduler);
    stored.start();
    // With a stored login the state is 2 instead of 1, and the permissions are already listed.
    EXPECT_EQ(listener.take(), Lines{"created 2 555 [email,user_location,user_likes]"});
}

TEST_F(SocialNetworkSim, InteractiveLoginReportsOpeningThenTheOutcomeAfterTheDelay) {
    struct Case {
        const char* login;
        bool allowUI;
        bool stored;
        const char* outcome;
    };
    const Case cases[] = {
        {"accept", true, false, "state 4 [email,user_location,user_likes]"},
        {"refuse", true, false, "state 6 []"},
        {"accept", false, false, "state 6 []"},  // no dialog allowed and nothing stored
        {"refuse", false, true, "state 4 [email,user_location,user_likes]"},  // a stored login needs no dialog
    };
    for (const Case& c : cases) {
        SimulatedSocialNetwork net(settingsWith({{"login", c.login}, {"stored-login", c.stored ? "yes" : "no"}}),
                                   &scheduler);
        net.start();
        listener.take();
        net.open(c.allowUI, c.allowUI ? Lines{"email", "user_location", "user_likes"} : Lines{}, 3, c.allowUI ? 0 : 3);
        EXPECT_TRUE(listener.take().empty()) << "open returns before anything is reported";
        frame();
        // The first frame brings state 3, with the stored permissions or none. The outcome comes
        // as a separate report later.
        EXPECT_EQ(listener.take(), Lines{std::string("state 3 ") + (c.stored ? "[email,user_location,user_likes]" : "[]")});
        advance(0.4f);
        // 1 + 24 frames have run, about 0.42 s, and the outcome is still due. The 12 frames below
        // bring it to about 0.62 s, so the default delay ends between the two.
        EXPECT_TRUE(listener.take().empty()) << c.login;
        advance(0.2f);
        EXPECT_EQ(listener.take(), Lines{c.outcome}) << c.login << " " << c.allowUI;
        EXPECT_EQ(net.getPendingCount(), 0);
    }
}

TEST_F(SocialNetworkSim, CloseDuringALoginDropsTheLoginsOutcome) {
    SimulatedSocialNetwork net(SimulatedSocialSettings(), &scheduler);
    net.start();
    net.open(true, {"email"}, 3, 0);
    frame();
    // One frame has run, so state 3 is out and the login's outcome is still waiting. It must not
    // follow the close: the list below ends with state 7 and has no state 4.
    net.close();
    advance(1);
    EXPECT_EQ(listener.take(), (Lines{"created 1 100000000000000 []", "state 3 []", "state 7 []"}));
    EXPECT_FALSE(net.isSessionOpen());

    // Closing forgets the login: a silent open now fails.
    net.open(false, {}, 3, 3);
    advance(1);
    EXPECT_EQ(listener.take(), (Lines{"state 3 []", "state 6 []"}));
}

TEST_F(SocialNetworkSim, MoreReadPermissionsUpdateTheToken) {
    SimulatedSocialNetwork net(SimulatedSocialSettings(), &scheduler);
    logIn(net);
    net.requestReadPermissions({"user_friends", "email"});
    advance(1);
    // "email" was granted at login and isn't repeated; "user_friends" is added at the end. The
    // state is 5, where a login gives 4.
    EXPECT_EQ(listener.take(), Lines{"state 5 [email,user_likes,user_friends]"});
}

TEST_F(SocialNetworkSim, MeAnswersTheConfiguredPlayerOnlyWhenLoggedIn) {
    // The quotes and the non-ASCII letter check that the name survives being written as JSON and
    // parsed again.
    SimulatedSocialNetwork net(settingsWith({{"name", "Zoë \"Z\" Desk"}, {"location", "Lagos"}}), &scheduler);
    net.start();
    listener.take();
    engine::ValueMap fields;
    fields["fields"] = engine::Value("id,name,email,gender,last_name,first_name,picture,location");
    net.request(1, "/me", fields, 0);
    advance(1);
    EXPECT_EQ(listener.take(), Lines{"request 1 2"}) << "no session: an error";

    // No permissions are asked for, yet the answer below still has to contain the email.
    net.open(true, {}, 3, 0);
    advance(1);
    listener.take();
    net.request(2, "/me", fields, 0);
    advance(1);
    EXPECT_EQ(listener.take(), Lines{"request 2 0"});
    rapidjson::Document me = lastJson();
    ASSERT_TRUE(me.IsObject());
    EXPECT_STREQ(me["id"].GetString(), "100000000000001");
    EXPECT_STREQ(me["name"].GetString(), "Zoë \"Z\" Desk");
    // The first and last name are not derived from the "name" setting, so they keep their defaults
    // although the full name was changed.
    EXPECT_STREQ(me["first_name"].GetString(), "Dana");
    EXPECT_STREQ(me["last_name"].GetString(), "Desk");
    EXPECT_STREQ(me["email"].GetString(), "dana.desk@example.com");
    EXPECT_STREQ(me["gender"].GetString(), "female");
    EXPECT_STREQ(me["location"]["name"].GetString(), "Lagos");
    EXPECT_STREQ(me["picture"]["data"]["url"].GetString(), "https://example.com/zarketa/player.png");

    engine::ValueMap idOnly;
    idOnly["fields"] = engine::Value("id");
    // The path works without its leading slash too.
    net.request(3, "me", idOnly, 0);
    advance(1);
    EXPECT_EQ(lastJson().MemberCount(), 1u) << "only the fields asked for";
}

TEST_F(SocialNetworkSim, APageLikeFoundAfterTheBrowserShowedThePageOnlyWhenLikedOnVisit) {
    struct Case {
        const char* likes;
        bool before, after;
    };
    for (const Case& c : {Case{"on-visit", false, true}, Case{"no", false, false}, Case{"yes", true, true}}) {
        SCOPED_TRACE(c.likes);
        SimulatedSocialNetwork net(settingsWith({{"likes", c.likes}}), &scheduler);
        logIn(net);
        // The order matters: both passes use the same network, and the visit in the second changes
        // what it answers. With "on-visit" the list has 0 entries, then 1; "no" gives 0 and 0,
        // "yes" 1 and 1.
        for (bool visited : {false, true}) {
            if (visited) net.browse("https://social.example.com/zarketaassault");
            net.request(8, "/me/likes/123456789012345", engine::ValueMap(), 0);
            advance(1);
            listener.take();
            EXPECT_EQ(lastJson()["data"].Size(), (visited ? c.after : c.before) ? 1u : 0u) << visited;
        }
        EXPECT_EQ(net.getBrowsed().size(), 1u);
    }
}

TEST_F(SocialNetworkSim, PageLikesScoresAndUnknownPaths) {
    for (const char* likes : {"yes", "no"}) {
        SimulatedSocialNetwork net(settingsWith({{"likes", likes}}), &scheduler);
        logIn(net);
        net.request(7, "/me/likes/123456789012345", engine::ValueMap(), 0);
        advance(1);
        EXPECT_EQ(listener.take(), Lines{"request 7 0"});
        rapidjson::Document doc = lastJson();
        ASSERT_TRUE(doc["data"].IsArray());
        EXPECT_EQ(doc["data"].Size(), std::string(likes) == "yes" ? 1u : 0u);
        // A failed EXPECT doesn't end the test, so the size is checked again before the first
        // element is read.
        if (doc["data"].Size() == 1) {
            EXPECT_STREQ(doc["data"][0]["id"].GetString(), "123456789012345");
        }
    }

    SimulatedSocialNetwork net(SimulatedSocialSettings(), &scheduler);
    logIn(net);
    engine::ValueMap score;
    // The score is handed over as text and has to come out as the number 1500 below.
    score["score"] = engine::Value("1500");
    net.request(8, "/me/scores", score, 1);
    net.request(9, "/me/nonsense", engine::ValueMap(), 0);
    advance(1);
    EXPECT_EQ(listener.take(), (Lines{"request 8 0", "request 9 3"}));
    EXPECT_EQ(net.getPostedScore(), 1500);
    // logIn accounts for the first two entries, so the score is at index 2 and the unknown path at
    // index 3. A request that ends in an error is recorded as well.
    ASSERT_EQ(net.getCalls().size(), 4u);
    EXPECT_EQ(net.getCalls()[2].name, "/me/scores");
    EXPECT_EQ(net.getCalls()[2].method, 1);
}

TEST_F(SocialNetworkSim, FriendRequestsAnswerARequestIdWithRecipientsOrACancel) {
    SimulatedSocialNetwork net(SimulatedSocialSettings(), &scheduler);
    logIn(net);
    engine::ValueMap to;
    to["to"] = engine::Value("11,12");
    net.showDialog(1, "apprequests", to);
    advance(1);
    EXPECT_EQ(listener.take(), Lines{"dialog 1 0"});
    rapidjson::Document sent = lastJson();
    EXPECT_TRUE(sent["request"].IsString());
    // The brackets are part of the member's name: the recipients are separate members called
    // "to[0]" and "to[1]", not an array.
    EXPECT_STREQ(sent["to[0]"].GetString(), "11");
    EXPECT_STREQ(sent["to[1]"].GetString(), "12");
    EXPECT_FALSE(sent.HasMember("to[2]"));

    net.showDialog(2, "apprequests", engine::ValueMap());
    advance(1);
    rapidjson::Document friends = lastJson();
    EXPECT_STREQ(friends["to[2]"].GetString(), "100000000000013") << "the configured friends when nobody is named";

    net.showDialog(3, "feed", engine::ValueMap());
    advance(1);
    EXPECT_TRUE(lastJson()["post_id"].IsString());

    // settings() gives access to the network's own settings, so the change applies to dialogs
    // shown from here on.
    net.settings().sendDialogs = false;
    net.showDialog(4, "apprequests", engine::ValueMap());
    advance(1);
    listener.take();
    net.showDialog(5, "apprequests", engine::ValueMap());
    advance(1);
    EXPECT_EQ(listener.take(), Lines{"dialog 5 1"});
    // `last` held the feed answer before dialogs were switched to cancel, so an empty string means
    // that the cancelled dialog reported one.
    EXPECT_EQ(listener.last, "") << "a cancelled dialog answers with no JSON";
}

TEST_F(SocialNetworkSim, DestroyingTheNetworkCancelsWhatIsScheduled) {
    {
        SimulatedSocialNetwork net(SimulatedSocialSettings(), &scheduler);
        net.start();
        net.open(true, {}, 3, 0);
        // Two entries are waiting: the state 3 report and the login's outcome.
        EXPECT_EQ(net.getPendingCount(), 2);
    }
    // Removes the "created" line that start reported at once. Any line after this would come from
    // an entry that outlived its network.
    listener.take();
    advance(1);
    EXPECT_TRUE(listener.take().empty());
}

TEST(SocialSettings, TextFormsAreCheckedAndBadOnesLeaveTheSettingsAsTheyWere) {
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    };
    // Among the edge cases, a delay of 0 is accepted but negative, empty and "nan" are not, "0" is
    // a valid answer for likes, and an unknown key is refused.
    const Case cases[] = {
        {"login", "accept", true},  {"login", "refuse", true},  {"login", "maybe", false},
        {"stored-login", "yes", true}, {"likes", "0", true},    {"dialogs", "cancel", true},
        {"delay", "0", true},       {"delay", "2.5", true},     {"delay", "-1", false},
        {"delay", "soon", false},   {"delay", "nan", false},    {"delay", "", false},
        {"app-id", "", false},      {"recipients", "1,,2", true}, {"colour", "red", false},
        {"likes", "on-visit", true}, {"likes", "sometimes", false}, {"follows", "missing", true},
        {"follows", "no", true},    {"follows", "perhaps", false}, {"away", "3", true},
        {"away", "-2", false},      {"ad-length", "0.5", true}, {"ad-length", "x", false},
    };
    for (const Case& c : cases) {
        SimulatedSocialSettings settings;
        // A copy taken before apply(), so that a refused value can be shown to have changed none
        // of the three fields compared below. Each case starts from fresh settings.
        const SimulatedSocialSettings before = settings;
        std::string error;
        EXPECT_EQ(settings.apply(c.key, c.value, error), c.ok) << c.key << "=" << c.value;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(settings.delay, before.delay);
            EXPECT_EQ(settings.acceptLogin, before.acceptLogin);
            EXPECT_EQ(settings.appId, before.appId);
        }
    }
    SimulatedSocialSettings settings;
    std::string error;
    settings.apply("recipients", "1,,2", error);
    // The empty item between the two commas is dropped.
    EXPECT_EQ(settings.recipients, (Lines{"1", "2"}));
    settings.apply("login", "refuse", error);
    EXPECT_FALSE(settings.acceptLogin);
    settings.apply("follows", "missing", error);
    EXPECT_EQ(settings.follows, SimulatedSocialSettings::Follow::Missing);
    settings.apply("likes", "yes", error);
    EXPECT_TRUE(settings.likesPage);
    // "yes" and "on-visit" use separate flags, and "yes" must leave the second one off.
    EXPECT_FALSE(settings.likeOnVisit);
}
