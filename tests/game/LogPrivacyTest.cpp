// A full sign-in with the social login, against the reference service and
// the simulated social network: the log shows what happened, never the
// player's personal data or the id that signs them in.
#include "OnlineTestSupport.h"

#include "Classes/quorl/facebook/Session.h"
#include "Classes/quorl/utils/LogPrivacy.h"

namespace {

// Adds nothing to the base fixture; it gives these tests their own name.
class LogPrivacyTest : public online::OnlineTest {};

TEST_F(LogPrivacyTest, ASocialSignInLogsNoPersonalValue) {
    startReferenceService();
    // These go in before the client is first used, so the sign-in starts with them in the profile.
    UserProfile::getInstance()->setPushId("push-7f3a9c21");
    UserProfile::getInstance()->setPushRegId("reg-5e8d1b44");
    UserProfile::getInstance()->setUserAgent("Zarketa Privacy Agent/1.0");
    KovaniProfileManager* client = KovaniProfileManager::getInstance();
    ASSERT_TRUE(settle());
    // An empty id would break the search below, since find() reports an empty string in every
    // line.
    ASSERT_FALSE(UserProfile::getInstance()->getID().empty());

    // A reference, so the changes reach the simulated network itself; they must be made before the
    // session opens.
    services::SimulatedSocialSettings& me = network->settings();
    me.playerId = "100000000987654";
    me.firstName = "Quintessa";
    me.lastName = "Marlowe-Ybarra";
    me.name = "Quintessa Marlowe-Ybarra";
    me.email = "quintessa.private@example.org";
    me.location = "Tromsøvika";
    me.picture = "https://images.example.org/people/quintessa-7781.png";
    quorl::facebook::Session* session = startSession();
    session->open(true, {"email", "user_location"}, 3, 0);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(session->isOpened());
    client->doAfterFBLogin();
    ASSERT_TRUE(settle());
    // Guards the log check: a sign-in that stopped early would have had little personal data to
    // log.
    ASSERT_EQ(UserProfile::getInstance()->getEmail(), me.email) << "the sign-in did not complete";
    ASSERT_TRUE(waitFor([&] { return serviceCount("POST /apps/user 200") >= 1; }));
    ASSERT_TRUE(settle());
    // The Google Play form goes through the same rule.
    client->uploadGooglePlayProfile({{"userID", engine::Value("gp-31415926")}, {"email", engine::Value(me.email)}});
    ASSERT_TRUE(settle());

    const std::string id = UserProfile::getInstance()->getID();
    // The search is case-sensitive, so the first name is there in both spellings; the lower-case
    // one also catches pieces of the e-mail and picture address. The shortened place name catches
    // a value that was cut off.
    const std::string personal[] = {id,         me.playerId, me.firstName, me.lastName,   me.email,
                                    "Tromsø",   me.picture,  "quintessa",  "push-7f3a9c21", "reg-5e8d1b44",
                                    "gp-31415926"};
    // With no lines the loop below would check nothing and pass.
    ASSERT_FALSE(driver->logLines().empty());
    for (const std::string& line : driver->logLines()) {
        for (const std::string& value : personal) EXPECT_EQ(line.find(value), std::string::npos) << value << " in: " << line;
        // Form-encoded copies too.
        EXPECT_EQ(line.find("quintessa.private%40"), std::string::npos) << line;
    }
    // The lines themselves are still there, with their fixed text.
    EXPECT_TRUE(driver->hasLog("After login callback: {"));
    EXPECT_TRUE(driver->hasLog("RequestService::complete - Result = {"));
    // The length stands where the value would be.
    EXPECT_TRUE(driver->hasLog("Google Play: gameId=<24 bytes>"));
}

TEST(LogPrivacy, FormsShowKeysAndDecodedLengths) {
    using quorl::utils::LogPrivacy;
    EXPECT_EQ(LogPrivacy::describeForm("a=1&email=x%40y.z&empty=&bare"), "a=<1 bytes>&email=<5 bytes>&empty=<0 bytes>&<4 bytes>");
    // Keys come out sorted, not in input order. Strings give their length, lists their element
    // count, nested objects are described the same way, and numbers and booleans show only their
    // type.
    EXPECT_EQ(LogPrivacy::describeJson(R"({"id":"12","loc":{"name":"Oslo"},"list":[1,2],"n":3,"b":true})"),
              "{b:<boolean>,id:<2 bytes>,list:[2 elements],loc:{name:<4 bytes>},n:<number>}");
    // Text that does not parse is not echoed, only measured.
    EXPECT_EQ(LogPrivacy::describeJson("nope"), "(not a JSON object or array, 4 bytes)");
}

}  // namespace
