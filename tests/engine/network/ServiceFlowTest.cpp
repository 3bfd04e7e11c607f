// The client's exchanges with the reference service, shaped as the game's
// profile client sends them: form bodies, a user-agent line, the session
// cookie kept in a cookie file.
#include "NetworkTestSupport.h"

#include "engine/testing/LogCapture.h"
#include "engine/testing/Unprivileged.h"

#include "engine/network/FormEncoding.h"
#include "server/service/ReferenceService.h"

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zk::network::testing {
namespace {

using engine::HttpClient;
namespace fs = std::filesystem;

const std::string kGame = "0123456789abcdef01234567";
const std::vector<std::string> kAgent = {"user-agent:Mozilla/5.0 (Linux; Android 13) Zarketa"};

class ServiceFlowTest : public ClientTest {
protected:
    void SetUp() override {
        base = service.start(dir.file("service.db"));
        ASSERT_FALSE(base.empty()) << service.lastError();
        cookieFile = dir.file("kovani.txt");
        client()->enableCookies(cookieFile);
    }

    static rapidjson::Document parse(const Outcome& o) {
        rapidjson::Document d;
        d.Parse(o.body.c_str(), o.body.size());
        return d;
    }
    static std::string text(const rapidjson::Document& d, const char* member) {
        return d.IsObject() && d.HasMember(member) && d[member].IsString() ? d[member].GetString() : "";
    }

    std::string createAnonymous() {
        std::string body = "gameId=" + engine::formEncode(kGame) + "&pushId=" + engine::formEncode("push 1") +
                           "&pushRegId=" + engine::formEncode("reg+1") + "&publisherId=tolvex";
        auto o = complete(post(base + "apps/" + kGame + "/user", body, kAgent));
        EXPECT_TRUE(o->succeeded) << o->error << " " << o->body;
        EXPECT_EQ(o->tag, base + "apps/" + kGame + "/user");
        auto d = parse(*o);
        EXPECT_EQ(text(d, "status"), "success");
        return text(d, "userId");
    }
    std::shared_ptr<Outcome> login(const std::string& id) {
        return complete(post(base + "apps/user/login",
                             "userId=" + engine::formEncode(id) + "&gameId=" + kGame + "&pushId=&pushRegId=", kAgent));
    }
    std::shared_ptr<Outcome> score(int value) {
        return complete(post(base + "apps/score/" + kGame, "score=" + std::to_string(value)));
    }
    std::shared_ptr<Outcome> page(int offset, int limit) {
        char query[64];
        std::snprintf(query, sizeof query, "?offset=%d&limit=%d", offset, limit);
        return complete(get(base + "apps/score/" + kGame + query));
    }

    TempDir dir{"zk-network"};
    zk::server::ReferenceService service;
    std::string base;
    std::string cookieFile;
};

TEST_F(ServiceFlowTest, TheSessionCookieIsKeptInTheCookieFileAcrossARestartOfTheClient) {
    std::string id = createAnonymous();
    ASSERT_FALSE(id.empty());
    auto in = login(id);
    ASSERT_TRUE(in->succeeded) << in->error;
    EXPECT_EQ(text(parse(*in), "status"), "success");

    // The cookie file holds the session, readable by its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(cookieFile.c_str(), &st), 0) << "no cookie file";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        std::ifstream file(cookieFile);
        std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(content.find(zk::server::ReferenceService::kSessionCookie), std::string::npos) << content;
    }

    // The process ends; a new client reads the cookie file again.
    HttpClient::destroyInstance();
    client()->enableCookies(cookieFile);
    auto up = score(4321);
    ASSERT_TRUE(up->succeeded) << up->error << " " << up->body;
    auto board = page(0, 8);
    ASSERT_TRUE(board->succeeded) << board->error;
    auto d = parse(*board);
    ASSERT_TRUE(d.IsObject() && d.HasMember("rank") && d["rank"].IsNumber()) << board->body;
    EXPECT_EQ(d["rank"].GetInt(), 1);
    ASSERT_TRUE(d["leaderboard"].IsArray());
    ASSERT_EQ(d["leaderboard"].Size(), 1u);
    EXPECT_EQ(std::string(d["leaderboard"][0][1].GetString()), "4321");
    // Written out again at shutdown, still private.
    HttpClient::destroyInstance();
    ASSERT_EQ(::stat(cookieFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A cookie file with lines libcurl cannot read: a copy is kept beside it and
// one line says so; the session in its readable lines still works.
TEST_F(ServiceFlowTest, ADamagedCookieFileIsCopiedAsideWithOneLineAndItsSessionStillWorks) {
    std::string id = createAnonymous();
    ASSERT_TRUE(login(id)->succeeded);
    HttpClient::destroyInstance();
    std::string damaged;
    {
        std::ifstream file(cookieFile);
        damaged.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    damaged += "garbage that is no cookie\n\x01\x02 half\tline\n";
    std::ofstream(cookieFile, std::ios::binary | std::ios::trunc) << damaged;

    engine::LogCapture log;
    client()->enableCookies(cookieFile);
    auto up = score(99);
    ASSERT_TRUE(up->succeeded) << up->error << " " << up->body;
    EXPECT_EQ(log.countMentions("could not be read in full; kept a copy as " + cookieFile + ".bad"), 1);
    std::ifstream copy(cookieFile + ".bad", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>()), damaged);
    struct stat st {};
    ASSERT_EQ(::stat((cookieFile + ".bad").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A sound file (as written back) raises no second line.
    HttpClient::destroyInstance();
    client()->enableCookies(cookieFile);
    ASSERT_TRUE(score(100)->succeeded);
    EXPECT_EQ(log.countMentions("could not be read in full"), 1);
}

// A cookie file that is a symbolic link is never written through: the link is
// set aside with one line and a fresh private file takes its place, so the
// file it pointed to keeps its content and its mode.
TEST_F(ServiceFlowTest, ACookieFileThatIsALinkIsSetAsideAndTheFileItNamesIsLeftAlone) {
    const std::string other = dir.file("notes.txt");
    const std::string precious = "the player's own notes\n";
    std::ofstream(other, std::ios::binary) << precious;
    ASSERT_EQ(::chmod(other.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(other.c_str(), cookieFile.c_str()), 0);

    engine::LogCapture log;
    std::string id = createAnonymous();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(login(id)->succeeded);
    HttpClient::destroyInstance();

    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), precious);
    struct stat st {};
    ASSERT_EQ(::lstat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The cookie file is now a private file of its own, holding the session.
    ASSERT_EQ(::lstat(cookieFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The link is kept beside it, still naming the same file.
    const std::string aside = cookieFile + ".link";
    ASSERT_EQ(::lstat(aside.c_str(), &st), 0) << "no link set aside as " << aside;
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fs::read_symlink(aside).string(), other);
    EXPECT_EQ(log.countMentions("is a symbolic link; set it aside as " + aside), 1);
    EXPECT_FALSE(fs::exists(cookieFile + ".bad"));

    // The next client uses the fresh file's session.
    client()->enableCookies(cookieFile);
    ASSERT_TRUE(score(7)->succeeded);
}

// In a folder the player made read-only the cookie file cannot be replaced:
// it is left as it is (the session in it still signs the next run in), the
// cookies live in memory for the run, and one line says so. The child runs
// unprivileged so that the folder's mode binds even for the superuser.
TEST_F(ServiceFlowTest, ACookieFileInAReadOnlyFolderIsLeftAsItIs) {
    std::string id = createAnonymous();
    ASSERT_TRUE(login(id)->succeeded);
    HttpClient::destroyInstance();
    auto contents = [this] {
        std::ifstream in(cookieFile, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string kept = contents();
    ASSERT_NE(kept.find(zk::server::ReferenceService::kSessionCookie), std::string::npos);

    // The child is forked with no other thread running (a lock another thread
    // held at the fork would stay held in the child): it serves itself, on the
    // same port, from a copy of the service's data in a folder it may write.
    const int port = service.port();
    service.stop();
    engine::TempDir elsewhere("zk-flow-service");
    fs::copy_file(dir.file("service.db"), elsewhere.file("service.db"));
    engine::testing::prepareForUnprivilegedChild(elsewhere.path());
    engine::testing::prepareForUnprivilegedChild(dir.path());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    std::string problems = engine::testing::runUnprivileged([&] {
        std::string out;
        zk::server::ReferenceService own;
        zk::server::ServiceOptions options;
        options.port = port;
        if (own.start(elsewhere.file("service.db"), options).empty()) return "the service did not start: " + own.lastError();
        engine::LogCapture log;
        client()->enableCookies(cookieFile);
        auto again = login(id);
        if (!again->succeeded) out += "the login failed: " + again->error + "; ";
        HttpClient::destroyInstance();  // writes the jar out, if it can
        if (contents() != kept) out += "the cookie file changed (" + std::to_string(contents().size()) + " bytes); ";
        if (log.countMentions("cannot be written") != 1)
            out += "expected one line that the folder cannot be written, got " +
                   std::to_string(log.countMentions("cannot be written")) + "; ";
        return out;
    });
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(problems, "");
}

TEST_F(ServiceFlowTest, WithoutTheCookieTheServiceDoesNotKnowThePlayer) {
    std::string id = createAnonymous();
    ASSERT_TRUE(login(id)->succeeded);
    HttpClient::destroyInstance();
    client()->enableCookies("");  // cookies off
    auto up = score(10);
    EXPECT_FALSE(up->succeeded);
    EXPECT_EQ(up->code, 401);
    EXPECT_EQ(up->error, "HTTP status 401");
    EXPECT_EQ(text(parse(*up), "status"), "error");
    EXPECT_EQ(parse(*page(0, 8))["rank"].GetInt(), 0);
}

TEST_F(ServiceFlowTest, AProfileValueWithFormCharactersReachesTheServiceAsOneExactValue) {
    const std::string name = "A&B=C%D+E F Ünïcødé 名前 &userName=Mallory";
    std::string id = createAnonymous();
    ASSERT_TRUE(login(id)->succeeded);
    std::string body = "gameId=" + kGame;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"firstName", "Zoë"}, {"lastName", "O'Neil"}, {"email", "z+o@example.org"}, {"picture", "https://x/y?a=1&b=2"},
             {"userName", name}, {"gender", "female"}, {"location", "Ciudad de México"}, {"phoneNo", "+1 555 0100"},
             {"fb_id", "10001"}, {"pushId", ""}, {"pushRegId", ""}}) {
        body += "&" + key + "=" + engine::formEncode(value);
    }
    auto update = complete(post(base + "apps/user", body, kAgent));
    ASSERT_TRUE(update->succeeded) << update->error << " " << update->body;
    ASSERT_TRUE(score(7)->succeeded);
    auto d = parse(*page(0, 8));
    ASSERT_TRUE(d.IsObject() && d["leaderboard"].IsArray() && d["leaderboard"].Size() == 1) << "bad page";
    EXPECT_EQ(std::string(d["leaderboard"][0][0].GetString()), name);
}

TEST_F(ServiceFlowTest, AnUnknownIdIsRefusedAndTheNextExchangeWorks) {
    auto in = login("ffffffffffffffffffffffff");
    EXPECT_FALSE(in->succeeded);
    EXPECT_EQ(in->code, 404);
    std::string id = createAnonymous();
    EXPECT_TRUE(login(id)->succeeded);
}

TEST_F(ServiceFlowTest, TheServiceStoppedMeansAFailureAndARestartedOneWorksAgain) {
    std::string id = createAnonymous();
    ASSERT_TRUE(login(id)->succeeded);
    const std::string oldBase = base;
    service.stop();
    auto down = complete(get(oldBase + "apps/score/" + kGame + "?offset=0&limit=8"));
    EXPECT_FALSE(down->succeeded);
    EXPECT_NE(down->error.find("connect"), std::string::npos) << down->error;

    base = service.start(dir.file("service.db"));
    ASSERT_FALSE(base.empty()) << service.lastError();
    // Sessions do not outlive the service; the client logs in again.
    ASSERT_TRUE(login(id)->succeeded);
    EXPECT_TRUE(score(5)->succeeded);
}

}  // namespace
}  // namespace zk::network::testing
