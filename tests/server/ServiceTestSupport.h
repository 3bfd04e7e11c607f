#pragma once
// A reference service on a free loopback port with its database in a fresh
// temporary folder, and a plain HTTP client that keeps the session cookie.
#include "engine/testing/TempDir.h"
#include "server/service/ReferenceService.h"
#include "server/service/ServiceStore.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zk::server::testing {

// 24 hexadecimal digits, the form the service asks of a game id.
inline const std::string kGame = "5a1b2c3d4e5f60718293a4b5";

using engine::TempDir;

// One of the service's programs run to its end: its exit status (-1 when it
// did not exit normally) and what it printed on both streams.
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

inline ProgramRun runProgram(const std::string& program, const std::string& args) {
    ProgramRun r;
    std::string command = "'" + program + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string encode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned because isalnum and the table index need non-negative
    // values. A two-byte letter such as ë becomes %C3%AB, and a space becomes %20, not a plus.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Only values are encoded; keys go in as they are and must need no escaping. The fields {"a", "x
// y"} and {"b", "1"} give a=x%20y&b=1.
inline std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        body += k + "=" + encode(v);
    }
    return body;
}

// A status of 0 means that no HTTP answer came. The JSON document can be moved but not copied, and
// so can a Reply.
struct Reply {
    int status = 0;
    std::string body;
    rapidjson::Document json;
    std::string setCookie;
    bool parsed() const { return !json.HasParseError() && json.IsObject(); }
    // Gives an empty string for a missing or non-string member and for a body that is not an
    // object, so a check on the text fails without reading a wrong type.
    std::string text(const char* member) const {
        if (!parsed() || !json.HasMember(member) || !json[member].IsString()) return {};
        return json[member].GetString();
    }
};

// One player's connection: keeps the session cookie the login hands out.
class Player {
public:
    explicit Player(int port) : _client("127.0.0.1", port) {}

    Reply post(const std::string& path, const std::string& body) {
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        return wrap(_client.Post(path.c_str(), headers, body, "application/x-www-form-urlencoded"));
    }
    Reply get(const std::string& path) {
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        return wrap(_client.Get(path.c_str(), headers));
    }

    // Anonymous profile, then login; returns the new id.
    std::string signUp() {
        Reply r = post("/apps/" + kGame + "/user",
                       form({{"gameId", kGame}, {"pushId", "p"}, {"pushRegId", "r"}, {"publisherId", "tolvex"}}));
        EXPECT_EQ(r.status, 200) << r.body;
        // The id has to be set before login, which sends it.
        id = r.text("userId");
        login();
        return id;
    }
    Reply login() {
        Reply r = post("/apps/user/login", form({{"userId", id}, {"gameId", kGame}, {"pushId", ""}, {"pushRegId", ""}}));
        // Keeps the name=value part and drops the attributes, which a client does not send back. A
        // reply without the header leaves the earlier cookie in place.
        if (!r.setCookie.empty()) cookie = r.setCookie.substr(0, r.setCookie.find(';'));
        return r;
    }
    Reply score(int value) { return post("/apps/score/" + kGame, "score=" + std::to_string(value)); }
    Reply page(int offset, int limit) {
        return get("/apps/score/" + kGame + "?offset=" + std::to_string(offset) + "&limit=" + std::to_string(limit));
    }
    Reply rename(const std::string& name) { return post("/apps/user", form({{"gameId", kGame}, {"userName", name}})); }

    std::string id;
    std::string cookie;

private:
    Reply wrap(const httplib::Result& res) {
        Reply r;
        // With no answer the JSON stays null, so parsed is false and the readers fall back to
        // their empty results.
        if (!res) return r;
        r.status = res->status;
        r.body = res->body;
        r.json.Parse(r.body.c_str(), r.body.size());
        r.setCookie = res->get_header_value("Set-Cookie");
        return r;
    }
    httplib::Client _client;
};

// Rows of a leaderboard reply as (name, score) pairs.
inline std::vector<std::pair<std::string, std::string>> rows(const Reply& r) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!r.parsed() || !r.json.HasMember("leaderboard") || !r.json["leaderboard"].IsArray()) return out;
    for (const auto& row : r.json["leaderboard"].GetArray()) {
        // A malformed row fails the test here, and the check is repeated below because reading a
        // string from another JSON type is not allowed.
        EXPECT_TRUE(row.IsArray() && row.Size() == 2 && row[0].IsString() && row[1].IsString());
        if (row.IsArray() && row.Size() == 2 && row[0].IsString() && row[1].IsString())
            out.emplace_back(row[0].GetString(), row[1].GetString());
    }
    return out;
}

// Returns -1 for a missing or non-integer rank, which keeps it apart from the service's own 0 for
// no rank.
inline long rankOf(const Reply& r) {
    return r.parsed() && r.json.HasMember("rank") && r.json["rank"].IsInt64() ? static_cast<long>(r.json["rank"].GetInt64())
                                                                                : -1;
}

// A kind of store the shared suite runs against.
struct StoreKind {
    std::string name;
    // The location of a fresh, empty store of this kind; folder is the test's
    // own temporary folder. "" (with a failure recorded) when none can be had.
    std::function<std::string(const TempDir& folder)> fresh;
    // Every byte the store keeps for that location, for tests that look for
    // what must never be stored.
    std::function<std::string(const std::string& location)> contents;
    // The password its locations carry ("" for none): never to be shown.
    std::string secret;
    // Opens the store at a location of this kind (empty: openServiceStore).
    std::function<std::unique_ptr<ServiceStore>(const std::string& location, std::string* error)> open;

    // What a program given this store's location also needs (zarketa-load's
    // --leaderboard for an index kept beside the store).
    std::function<std::string()> extraArgs;

    std::unique_ptr<ServiceStore> openAt(const std::string& where, std::string* error) const {
        return open ? open(where, error) : openServiceStore(where, error);
    }
};

inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline StoreKind sqliteKind() {
    return {"Sqlite", [](const TempDir& folder) { return folder.file("service.db"); },
            [](const std::string& path) { return fileContents(path) + fileContents(path + "-wal"); }, "", nullptr, nullptr};
}

// Every kind of store, each named for the test names.
std::vector<StoreKind> storeKinds();

inline void PrintTo(const StoreKind& kind, std::ostream* out) { *out << kind.name; }

inline std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

// The service on a fresh store of the kind the test runs with.
class ServiceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        location = GetParam().fresh(dir);
        ASSERT_FALSE(location.empty());
        startService();
    }
    void startService(ServiceOptions options = {}) {
        std::string why;
        auto store = GetParam().openAt(location, &why);
        ASSERT_TRUE(store) << why;
        std::string url = service.start(std::move(store), options);
        ASSERT_FALSE(url.empty()) << service.lastError();
        port = service.port();
    }
    TempDir dir{"zk-server"};
    std::string location;
    ReferenceService service;
    int port = 0;
};

}  // namespace zk::server::testing
