// The plug-in framework's registry and the desktop push plug-in: ids kept in
// the data folder across runs, reported after the configured delay.
#include "engine/platform/FileUtils.h"
#include "engine/platform/plugin/PluginManager.h"
#include "engine/platform/plugin/ProtocolPush.h"
#include "engine/platform/plugin/ProtocolSocialAgent.h"
#include "engine/testing/TestDriver.h"
#include "services/push/DesktopPushPlugin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using engine::plugin::PluginManager;
using services::DesktopPushPlugin;
using services::DesktopPushSettings;

// Exercises the plug-in registry and the desktop push plug-in under a TestDriver made anew for
// each test. Some tests go through the PluginManager singleton, others build a DesktopPushPlugin
// on the stack to control its settings and lifetime. A request for ids is answered later, while
// the driver runs frames, so a test must step or advance the driver before it looks at a result.
// The ids file lies in the driver's writable folder, which is how one plug-in object finds what an
// earlier one stored.
class DesktopPushPluginTest : public ::testing::Test {
protected:
    void SetUp() override { driver = std::make_unique<engine::TestDriver>(); }
    void TearDown() override {
        // The registry goes first, so plug-ins it still owns are destroyed while the driver
        // exists.
        PluginManager::destroyInstance();
        driver.reset();
    }

    std::string readFile(const std::string& path) {
        std::ifstream in(path);
        // The empty braces make the end-of-stream iterator, so the whole file is read, whitespace
        // included. A file that can't be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the caller's next step. Earlier content is replaced.
    void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    // Asks for the ids and runs frames until they come (at most 10 s).
    std::pair<std::string, std::string> idsOf(DesktopPushPlugin& plugin) {
        std::pair<std::string, std::string> ids;
        bool called = false;
        plugin.requestIds([&](const std::string& user, const std::string& registration) {
            ids = {user, registration};
            called = true;
        });
        // The flag is tested before each step, so no frame runs once the callback has come. After
        // 600 frames without it the check below fails and two empty strings are returned.
        for (int i = 0; i < 600 && !called; ++i) driver->step();
        EXPECT_TRUE(called);
        return ids;
    }

    std::unique_ptr<engine::TestDriver> driver;
};

struct CountedPlugin : engine::plugin::PluginProtocol {
    // Constructor and destructor keep the caller's counter equal to the number of living objects,
    // which shows deletions made inside the registry. The counter must outlive the plug-in.
    explicit CountedPlugin(int* alive) : alive(alive) { ++*alive; }
    ~CountedPlugin() override { --*alive; }
    int* alive;
};

TEST_F(DesktopPushPluginTest, RegistryMakesEachPluginOnceAndUnloadsIt) {
    auto* plugins = PluginManager::getInstance();
    int alive = 0, made = 0;
    plugins->registerPlugin("Counted", [&] {
        ++made;
        return std::make_unique<CountedPlugin>(&alive);
    });
    engine::plugin::PluginProtocol* first = plugins->loadPlugin("Counted");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPluginName(), "Counted");
    EXPECT_EQ(plugins->loadPlugin("Counted"), first);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(alive, 1);

    // This deletes the object, so `first` must not be used afterwards. The registration stays: the
    // next load runs the factory again and `made` becomes 2.
    plugins->unloadPlugin("Counted");
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(plugins->isLoaded("Counted"));
    ASSERT_NE(plugins->loadPlugin("Counted"), nullptr);
    EXPECT_EQ(made, 2);
    // Done in the body because the second plug-in decrements the local `alive` when it dies.
    // TearDown calls this again, so it has to work without an instance too.
    PluginManager::destroyInstance();
    EXPECT_EQ(alive, 0);
}

TEST_F(DesktopPushPluginTest, MissingOrWrongKindOfPluginGivesNullWithAMessage) {
    auto* plugins = PluginManager::getInstance();
    EXPECT_EQ(plugins->loadPlugin("OneSignalPush"), nullptr);
    EXPECT_TRUE(driver->hasLog("no plug-in named \"OneSignalPush\""));

    int alive = 0;
    plugins->registerPlugin("Counted", [&] { return std::make_unique<CountedPlugin>(&alive); });
    // The name is known, but CountedPlugin derives from PluginProtocol alone, so the conversion to
    // ProtocolPush gives null.
    EXPECT_EQ(plugins->loadPluginAs<engine::plugin::ProtocolPush>("Counted"), nullptr);
    EXPECT_TRUE(driver->hasLog("\"Counted\" is not of the kind asked for"));

    plugins->registerPlugin("Nothing", [] { return std::unique_ptr<engine::plugin::PluginProtocol>(); });
    EXPECT_EQ(plugins->loadPlugin("Nothing"), nullptr);
    EXPECT_TRUE(driver->hasLog("\"Nothing\" could not be made"));
}

TEST_F(DesktopPushPluginTest, RegisteredDesktopPluginLoadsUnderItsName) {
    DesktopPushPlugin::registerPlugin();
    auto* push = PluginManager::getInstance()->loadPluginAs<engine::plugin::ProtocolPush>("OneSignalPush");
    ASSERT_NE(push, nullptr);
    EXPECT_NE(dynamic_cast<DesktopPushPlugin*>(push), nullptr);
}

TEST_F(DesktopPushPluginTest, IdsComeAfterTheDelayAndNotBefore) {
    DesktopPushSettings settings;
    settings.delay = 0.5f;
    DesktopPushPlugin plugin(settings);
    int calls = 0;
    std::string user, registration;
    plugin.requestIds([&](const std::string& u, const std::string& r) {
        ++calls;
        user = u;
        registration = r;
    });
    EXPECT_EQ(plugin.getPendingRequests(), 1);
    // 0.4 s stays below the 0.5 s delay and the next step reaches 0.6 s, leaving a margin of 0.1 s
    // on both sides for frame rounding.
    driver->advance(0.4f);
    EXPECT_EQ(calls, 0);
    driver->advance(0.2f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(plugin.getPendingRequests(), 0);
    // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(std::regex_match(user, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << user;
    EXPECT_FALSE(registration.empty());
    driver->advance(2.0f);
    EXPECT_EQ(calls, 1);  // once per request
}

TEST_F(DesktopPushPluginTest, IdsStayTheSameAcrossRunsInOneDataFolder) {
    std::pair<std::string, std::string> first, second;
    {
        // The block destroys this plug-in before the next is built, so the ids can only carry over
        // through the data folder.
        DesktopPushPlugin plugin;
        first = idsOf(plugin);
    }
    {
        DesktopPushPlugin plugin;
        second = idsOf(plugin);
    }
    EXPECT_EQ(first, second);
    const std::string stored = readFile(driver->writablePath() + "push_ids.json");
    EXPECT_NE(stored.find(first.first), std::string::npos);
    EXPECT_NE(stored.find(first.second), std::string::npos);
}

TEST_F(DesktopPushPluginTest, UnreadableIdsFileIsKeptAsideAndReplaced) {
    const std::string path = driver->writablePath() + "push_ids.json";
    // In turn: no JSON at all, a missing registration id, a user id that is a number, and an array
    // in place of an object.
    const char* bad[] = {"not json", "{\"userId\":\"only-one\"}", "{\"userId\":7,\"registrationId\":\"r\"}", "[]"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Removes the previous round's copy, so the check below reads one made in this round. In
        // the first round there is nothing to remove.
        engine::FileUtils::removeFile(path + ".bad");
        writeFile(path, text);
        DesktopPushPlugin plugin;
        const auto ids = idsOf(plugin);
        // 32 hex digits and 4 dashes.
        EXPECT_EQ(ids.first.size(), 36u);
        EXPECT_FALSE(ids.second.empty());
        EXPECT_EQ(readFile(path + ".bad"), text);  // nothing stored is thrown away
        // Equal ids from a second plug-in show that the bad file was replaced by one that can be
        // read back.
        DesktopPushPlugin again;
        EXPECT_EQ(idsOf(again), ids);
    }
}

TEST_F(DesktopPushPluginTest, UnwritableDataFolderStillGivesIdsForTheRun) {
    DesktopPushSettings settings;
    // A plain file where the ids' folder would have to be.
    writeFile(driver->writablePath() + "blocker", "x");
    settings.idsFile = driver->writablePath() + "blocker/ids.json";
    settings.delay = 0;
    DesktopPushPlugin plugin(settings);
    const auto ids = idsOf(plugin);
    EXPECT_EQ(ids.first.size(), 36u);
    // Nothing could be stored, so the second request must be answered from what the plug-in holds
    // in memory.
    EXPECT_EQ(idsOf(plugin), ids);
    EXPECT_TRUE(driver->hasLog("these ids last this run only"));
}

TEST_F(DesktopPushPluginTest, InitializeTagsAndNotificationsReachTheHandler) {
    DesktopPushPlugin plugin;
    // No handler is set yet, so delivery reports false. The message isn't kept for later either:
    // `seen` ends with one entry.
    EXPECT_FALSE(plugin.deliverNotification("early", "{}", true));
    std::vector<std::string> seen;
    plugin.initialize("0a1b2c3d-0000-4000-8000-00000000abcd", "123456789012",
                      [&](const std::string& message, const std::string& data, bool active) {
                          seen.push_back(message + "|" + data + "|" + (active ? "active" : "inactive"));
                      },
                      true);
    plugin.sendTag("publisher", "tolvex");
    EXPECT_TRUE(plugin.isInitialized());
    EXPECT_EQ(plugin.getAppId(), "0a1b2c3d-0000-4000-8000-00000000abcd");
    EXPECT_EQ(plugin.getSenderId(), "123456789012");
    EXPECT_TRUE(plugin.getAutoRegister());
    EXPECT_EQ(plugin.getTags().at("publisher"), "tolvex");
    EXPECT_TRUE(plugin.deliverNotification("Double coins", "{\"k\":1}", false));
    EXPECT_EQ(seen, std::vector<std::string>{"Double coins|{\"k\":1}|inactive"});
}

TEST_F(DesktopPushPluginTest, UnloadingBeforeTheDelayDropsTheCallback) {
    DesktopPushPlugin::registerPlugin();
    auto* push = PluginManager::getInstance()->loadPluginAs<engine::plugin::ProtocolPush>("OneSignalPush");
    ASSERT_NE(push, nullptr);
    int calls = 0;
    push->requestIds([&](const std::string&, const std::string&) { ++calls; });
    // The plug-in dies with its request pending and `push` is no longer valid, so only the counter
    // is looked at after this.
    PluginManager::getInstance()->unloadPlugin("OneSignalPush");
    driver->advance(3.0f);
    EXPECT_EQ(calls, 0);
}

}  // namespace
