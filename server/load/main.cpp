// zarketa-load: plays the online part of many players at once against a
// profile and score service (any URL, plain or TLS), then checks that every
// best score the service acknowledged is stored and that the ranks it gives
// agree with the scores. It can first fill a store with many players straight
// through the store interface, so the figures hold at a given size.
#include "engine/network/FormEncoding.h"
#include "server/redis/RedisLeaderboardStore.h"
#include "server/service/PostgresServiceStore.h"
#include "server/service/ServiceStore.h"

#include <curl/curl.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using zk::server::ServiceStore;

constexpr const char* kDefaultGame = "5a7e0c0ffee00000000000f1";
constexpr const char* kSessionCookie = "kovani_session";
// Page offsets are rounded down to a multiple of this, as a player leafing through the board would
// ask for them.
constexpr int kPageSize = 8;

// Set by the signal handler and read by all threads. Once it is true no new request is taken from
// the budget, but those in flight are still waited for.
std::atomic<bool> g_interrupted{false};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: zarketa-load --url URL [options]\n"
                 "       zarketa-load --store LOCATION --fill P [--requests 0]\n"
                 "\n"
                 "Plays the online part of many players at once against a profile and score\n"
                 "service: new profiles, logins, score uploads, leaderboard pages and ranks, in\n"
                 "a mix like real play. Prints a progress line each second and a summary\n"
                 "(requests per second per kind, p50/p99/p999 latency, errors by status), then\n"
                 "checks that every best score the service acknowledged is stored (read back\n"
                 "through the service) and that the ranks it gives agree with the scores; with\n"
                 "--store, also against a recomputation from the store itself.\n"
                 "\n"
                 "  --url URL          the service's base URL (http://... or https://...)\n"
                 "  --ca FILE          verify TLS against this certificate authority (PEM)\n"
                 "                     instead of the system's; the host name is always checked\n"
                 "  --game ID          the game id, 24 hexadecimal digits (default %s)\n"
                 "  --clients N        players playing at once, one connection each (default 50)\n"
                 "  --threads N        threads driving them (default 4)\n"
                 "  --requests N       stop after N requests (default 20000; 0: no run)\n"
                 "  --seconds S        stop after S seconds at most (default 60)\n"
                 "  --seed S           seed of every choice the players make (default 1)\n"
                 "  --mix LIST         shares of the kinds, e.g. page=50,rank=25,score=20,login=3,new=2\n"
                 "                     (the default)\n"
                 "  --store LOCATION   the service's store (an SQLite file or a postgresql:// URL),\n"
                 "                     read directly for the final recomputation and for --fill\n"
                 "  --leaderboard URL  the service's Redis index (its --leaderboard): a fill goes\n"
                 "                     through it, so the index holds the players it adds\n"
                 "  --fill P           first add P players with a best score each to the store,\n"
                 "                     in bulk (not through HTTP); their ids follow from the seed\n"
                 "  --filled P         the store already holds the P players a fill with this\n"
                 "                     seed made: logins may pick them\n"
                 "  --allow-errors     failed requests (a part of the fleet down for a moment)\n"
                 "                     are counted and reported, each second they came in, but\n"
                 "                     do not fail the run; a lost or wrong score still does\n"
                 "  --rising           every upload beats the player's best, so each one is a\n"
                 "                     write to the store (without it most uploads are not a\n"
                 "                     new best, as in play)\n"
                 "  --quiet            no progress lines\n"
                 "  --help             this text\n"
                 "\n"
                 "Exit status: 0 when every request succeeded (or --allow-errors) and every\n"
                 "check passed, 1 when not, 2 for a usage error, 3 when the run could not start.\n",
                 kDefaultGame);
}

// ---------------------------------------------------------------- options

enum Kind { kNew, kLogin, kScore, kPage, kRank, kKindCount };
// Indexed by Kind, so the order must follow the enum. The names are also the words that --mix
// accepts.
const char* kKindNames[kKindCount] = {"new", "login", "score", "page", "rank"};

struct Options {
    std::string leaderboard;
    std::string url;
    std::string ca;
    std::string game = kDefaultGame;
    int clients = 50;
    int threads = 4;
    long requests = 20000;
    double seconds = 60;
    std::uint64_t seed = 1;
    // Shares in the order of Kind: new 2, login 3, score 20, page 50, rank 25. They add up to 100
    // here, but choose works with any positive total.
    int mix[kKindCount] = {2, 3, 20, 50, 25};
    std::string store;
    long fill = 0;
    long filled = 0;
    bool quiet = false;
    bool allowErrors = false;
    bool rising = false;
};

// Callers rely on this not coming back: parseMix, for one, would otherwise go on with a kind of -1
// as an index.
[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "zarketa-load: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// The whole text must be used up, so "12x" and the empty string are refused. errno is cleared
// first because strtol sets it on overflow but does not reset it on success.
long parseLong(const std::string& name, const char* text, long min, long max) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || errno || v < min || v > max)
        usageError(name + " wants a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                   ", not \"" + text + "\"");
    return v;
}

bool isGameId(const std::string& s) {
    // The cast matters because isxdigit is undefined for negative values, which a plain char can
    // hold.
    return s.size() == 24 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

void parseMix(const std::string& text, int* mix) {
    // Shares are collected apart from the defaults, so a kind that is not named gets 0:
    // "page=3,rank=1" makes three quarters of the choices pages and leaves out uploads. A kind
    // given twice keeps its last share.
    int parsed[kKindCount] = {0, 0, 0, 0, 0};
    std::size_t pos = 0;
    // The test includes the end of the text, so an empty list or a trailing comma yields an empty
    // item, which is then refused.
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(pos, end - pos);
        std::size_t eq = item.find('=');
        int kind = -1;
        for (int k = 0; k < kKindCount && eq != std::string::npos; ++k)
            if (item.compare(0, eq, kKindNames[k]) == 0 && eq == std::strlen(kKindNames[k])) kind = k;
        if (kind < 0) usageError("--mix wants KIND=SHARE items with KIND one of new, login, score, page, rank, not \"" + item + "\"");
        parsed[kind] = static_cast<int>(parseLong("--mix " + std::string(kKindNames[kind]), item.c_str() + eq + 1, 0, 1000000));
        pos = end + 1;
    }
    // Five shares of at most 1000000 each stay far within an int. A total of 0 must be refused
    // because choose divides by it.
    int total = 0;
    for (int v : parsed) total += v;
    if (total == 0) usageError("--mix gives every kind a share of 0");
    std::copy(parsed, parsed + kKindCount, mix);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    bool sawRequests = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves the loop past it. A value that looks like an option is
        // therefore still read as a value.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (arg == "--url") {
            o.url = value();
            if (o.url.rfind("http://", 0) != 0 && o.url.rfind("https://", 0) != 0)
                usageError("--url wants an http:// or https:// URL, not \"" + o.url + "\"");
            // Request paths are appended without a leading slash, so the base must end in one.
            if (o.url.back() != '/') o.url += '/';
        } else if (arg == "--ca") {
            o.ca = value();
            if (o.ca.empty()) usageError("--ca wants a file name");
        } else if (arg == "--game") {
            o.game = value();
            if (!isGameId(o.game)) usageError("--game wants 24 hexadecimal digits, not \"" + o.game + "\"");
        } else if (arg == "--clients") {
            o.clients = static_cast<int>(parseLong(arg, value(), 1, 10000));
        } else if (arg == "--threads") {
            o.threads = static_cast<int>(parseLong(arg, value(), 1, 256));
        } else if (arg == "--requests") {
            o.requests = parseLong(arg, value(), 0, 1000000000);
            sawRequests = true;
        } else if (arg == "--seconds") {
            const char* v = value();
            char* end = nullptr;
            o.seconds = std::strtod(v, &end);
            // Written as a negated comparison so that "nan", which strtod accepts, is refused
            // along with zero and negative times.
            if (!*v || *end || !(o.seconds > 0) || o.seconds > 86400)
                usageError("--seconds wants a time from 0 to 86400 seconds, not \"" + std::string(v) + "\"");
        } else if (arg == "--seed") {
            o.seed = static_cast<std::uint64_t>(parseLong(arg, value(), 0, 0x7fffffffffffffffL));
        } else if (arg == "--mix") {
            parseMix(value(), o.mix);
        } else if (arg == "--leaderboard") {
            o.leaderboard = value();
            // Parsed here just to report a bad address as a usage error; the text itself is used
            // later to open the index.
            zk::server::RedisAddress address;
            std::string why;
            if (!zk::server::parseRedisAddress(o.leaderboard, &address, &why)) usageError("--leaderboard: " + why);
        } else if (arg == "--store") {
            o.store = value();
            if (o.store.empty()) usageError("--store wants a file name or a postgresql:// URL");
        } else if (arg == "--fill") {
            o.fill = parseLong(arg, value(), 1, 100000000);
        } else if (arg == "--filled") {
            o.filled = parseLong(arg, value(), 1, 100000000);
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--allow-errors") {
            o.allowErrors = true;
        } else if (arg == "--rising") {
            o.rising = true;
        } else {
            usageError("unknown argument \"" + arg + "\"");
        }
    }
    if (o.fill && o.store.empty()) usageError("--fill needs --store");
    if (!o.leaderboard.empty() && o.store.empty()) usageError("--leaderboard goes with --store");
    if (o.fill && o.filled) usageError("--fill and --filled exclude each other");
    // A fill without a URL and without an explicit --requests means fill and stop, so the default
    // number of requests must not demand a URL.
    if (o.fill && !sawRequests && o.url.empty()) o.requests = 0;
    if (o.requests > 0 && o.url.empty()) usageError("--url is needed to run players");
    // With no more threads than clients, the split in main gives each thread at least one client.
    if (o.threads > o.clients) o.threads = o.clients;
    return o;
}

// ---------------------------------------------------------------- players

// A 64-bit mix, so ids and scores follow from (seed, index) alone.
std::uint64_t mix64(std::uint64_t x) {
    // The arithmetic relies on unsigned overflow wrapping around. Any change to it gives other ids
    // and scores for the same seed, and --filled would then no longer match a store filled
    // earlier.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A score like a game's: most are small, a few are large.
std::int64_t drawScore(std::uint64_t bits) {
    // The shift leaves 53 bits and the divisor is 2 to the 53rd, so u lies between 0 and 1; the
    // added half keeps it off 0, where the logarithm is infinite. A u of 0.5 gives a score of 415,
    // and 0.01 gives 2763.
    double u = (static_cast<double>(bits >> 11) + 0.5) / 9007199254740992.0;
    double v = -std::log(u) * 600.0;
    return std::min<std::int64_t>(static_cast<std::int64_t>(v), 2147483647);
}

// The id of the i-th filled player: 24 hexadecimal digits, as the service's own.
std::string filledId(std::uint64_t seed, long i) {
    // Sixteen digits come from the first number and eight from the upper half of the second, which
    // makes 24. Nothing is looked up, so a client can name any filled player from the seed and its
    // index.
    std::uint64_t a = mix64(seed * 0x100000001b3ULL ^ static_cast<std::uint64_t>(i));
    std::uint64_t b = mix64(a ^ 0x5bd1e995);
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64 "%08" PRIx64, a, b >> 32);
    return text;
}

std::int64_t filledScore(std::uint64_t seed, long i) {
    // Both the fill and the logins call this, so a client knows the score a filled player started
    // with without asking the service.
    return drawScore(mix64(mix64(seed ^ 0xf111) + static_cast<std::uint64_t>(i)));
}

// What the run knows of one player. ackBest is the highest best score the
// service acknowledged; maxSent the highest score sent at all (an upload whose
// answer was lost may still have been stored).
struct Player {
    std::string id;
    std::string cookie;  // "kovani_session=..." or ""
    // Here and in the next two fields -1 means no score yet; 0 is a real score.
    std::int64_t ackBest = -1;
    std::int64_t maxSent = -1;
    std::int64_t filledBest = -1;  // the fill's score, for a filled player
};

// ---------------------------------------------------------------- results

struct Stats {
    // The time of each exchange in microseconds, failed ones included, all kept so that
    // percentiles come from the samples themselves. A Stats belongs to one worker thread during
    // the run and needs no lock.
    std::vector<std::uint32_t> micros[kKindCount];
    std::map<std::string, long> errors[kKindCount];  // by status ("503", "reset", ...)
    long count[kKindCount] = {0, 0, 0, 0, 0};
    std::map<long, long> errorsBySecond;  // whole seconds since the run began -> failed requests
    long raised = 0;  // uploads that raised the player's best (a write to the store)
    // Adds the other's counts and appends its samples. Their order does not matter, since
    // percentile rearranges them anyway.
    void merge(const Stats& o) {
        for (const auto& [second, n] : o.errorsBySecond) errorsBySecond[second] += n;
        raised += o.raised;
        for (int k = 0; k < kKindCount; ++k) {
            micros[k].insert(micros[k].end(), o.micros[k].begin(), o.micros[k].end());
            for (const auto& [what, n] : o.errors[k]) errors[k][what] += n;
            count[k] += o.count[k];
        }
    }
};

// The name of a failure that has no HTTP status.
std::string transportFailure(CURLcode code) {
    // A cut connection shows up as a failed send, a failed receive or an empty reply depending on
    // its moment, so the three share one name. main looks up "reset" to print its own line.
    switch (code) {
        case CURLE_COULDNT_CONNECT: return "refused";
        case CURLE_OPERATION_TIMEDOUT: return "timeout";
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING: return "reset";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE: return "tls";
        default: return "curl-" + std::to_string(static_cast<int>(code));
    }
}

// Takes the nearest rank: for the median of 5 samples, 2.5 is rounded up to 3, so the third
// smallest is returned, in milliseconds. The vector is partly reordered, which is why it is not
// const. No samples give 0.
double percentile(std::vector<std::uint32_t>& v, double p) {
    if (v.empty()) return 0;
    std::size_t at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    at = std::min(at, v.size() - 1);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
    return v[at] / 1000.0;
}

// ---------------------------------------------------------------- HTTP

struct Exchange {
    // Stays 0 unless the transfer itself succeeded, so code has to be looked at first.
    long status = 0;
    CURLcode code = CURLE_OK;
    std::string body;
    std::string setCookie;
    std::string error;
};

// A reply may arrive in several pieces, hence the append. Returning any other number than the
// bytes given would make libcurl abort the transfer.
std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
    static_cast<Exchange*>(user)->body.append(data, size * n);
    return size * n;
}

// Called for one header line at a time. The name is compared in lower case because header names
// may come in any case, while the value keeps its own.
std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
    std::string line(data, size * n);
    static const std::string prefix = "set-cookie:";
    if (line.size() > prefix.size()) {
        std::string head = line.substr(0, prefix.size());
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        if (head == prefix) {
            std::string value = line.substr(prefix.size());
            value.erase(0, value.find_first_not_of(' '));
            std::string name = std::string(kSessionCookie) + "=";
            // Keeps the pair and drops the attributes: "kovani_session=abc; Path=/" is stored as
            // "kovani_session=abc", ready to be sent back as a Cookie header.
            if (value.rfind(name, 0) == 0) static_cast<Exchange*>(user)->setCookie = value.substr(0, value.find(';'));
        }
    }
    return size * n;
}

// Sets an easy handle up for one request; the exchange receives the reply.
void prepare(CURL* e, const Options& o, const std::string& path, const std::string* body, const std::string& cookie,
             Exchange* ex, char* errorBuffer) {
    // Clears the options of the last request, so that a GET after an upload carries no body, while
    // open connections remain usable. libcurl copies the URL and cookie strings, but the exchange
    // and the error buffer are kept as pointers and must outlive the transfer.
    curl_easy_reset(e);
    std::string url = o.url + path;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, ex);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, ex);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // Transfers run in several threads, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(e, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.ca.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.ca.c_str());
    if (!cookie.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, cookie.c_str());
    // A body makes the request a POST, and without one it stays a GET. The size has to be set
    // before COPYPOSTFIELDS, which copies that many bytes at once.
    if (body) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body->c_str());
    }
}

// Reads the status only after a successful transfer. Otherwise the error text comes from the
// buffer, or from the code's general description if the buffer was left empty.
void finish(CURL* e, CURLcode code, Exchange* ex, const char* errorBuffer) {
    ex->code = code;
    if (code == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &ex->status);
    else ex->error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
}

// One request with a blocking handle (for the checks).
Exchange perform(CURL* e, const Options& o, const std::string& path, const std::string* body, const std::string& cookie) {
    Exchange ex;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    prepare(e, o, path, body, cookie, &ex, errorBuffer);
    finish(e, curl_easy_perform(e), &ex, errorBuffer);
    return ex;
}

// A reply counts as good only if it is an object whose status member is the text "success", so an
// HTTP 200 with any other status is a failure.
bool parseObject(const std::string& body, rapidjson::Document* doc) {
    doc->Parse(body.c_str(), body.size());
    return !doc->HasParseError() && doc->IsObject() && doc->HasMember("status") && (*doc)["status"].IsString() &&
           std::strcmp((*doc)["status"].GetString(), "success") == 0;
}

std::string textMember(const rapidjson::Document& d, const char* name) {
    return d.HasMember(name) && d[name].IsString() ? d[name].GetString() : std::string();
}

// ---------------------------------------------------------------- the run

struct Shared {
    const Options& options;
    // Refused attempts are counted as well, so this can pass the limit. Reports use finished,
    // which also includes the login of each new player, so a run can show more requests than
    // --requests.
    std::atomic<long> issued{0};
    std::atomic<long> finished{0};
    std::atomic<long> failed{0};
    std::atomic<bool> stop{false};
    // Set before the worker threads start and not changed afterwards, so they are read without a
    // lock.
    Clock::time_point start, end;
    std::atomic<long> knownRows{0};  // players with a score, roughly (for page offsets)
    explicit Shared(const Options& o) : options(o) {}

    // Takes a request from the budget: false once it or the time is spent.
    bool take() {
        // Time and stop flags are tested before the budget is touched. fetch_add returns the old
        // number, so with a limit of 3 the callers that get 0, 1 and 2 pass and the next is
        // refused, with any number of threads.
        if (stop || g_interrupted || Clock::now() >= end) return false;
        if (issued.fetch_add(1) >= options.requests) return false;
        return true;
    }
};

// One simulated client: a connection and the players it plays in turn.
struct Client {
    CURL* easy = nullptr;
    std::mt19937_64 rng;
    std::vector<Player> players;  // the ones it made or logged in as
    // An index and not a pointer, because players may move in memory when one is added. At -1 the
    // next choice is always a new player.
    int current = -1;
    // The request in flight.
    Kind kind = kPage;
    int steps = 0;  // a new player is two exchanges: create, then log in
    std::string body;
    std::int64_t sent = 0;
    // libcurl holds the address of this and of the error buffer while a request runs, so a Client
    // must not move; the worker keeps each behind a unique_ptr.
    Exchange ex;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point started;
};

class Worker {
public:
    Worker(Shared& shared, int index, int clients) : _s(shared), _o(shared.options) {
        _multi = curl_multi_init();
        for (int i = 0; i < clients; ++i) {
            auto c = std::make_unique<Client>();
            c->easy = curl_easy_init();
            // Seed, worker and client number all go in, so clients draw different sequences and
            // the same settings give each the same one again.
            c->rng.seed(mix64(_o.seed * 1000003ULL + static_cast<std::uint64_t>(index) * 65537ULL + static_cast<std::uint64_t>(i)));
            _clients.push_back(std::move(c));
        }
    }
    ~Worker() {
        // Handles leave the multi handle before they are cleaned up, and the multi handle goes
        // last, as libcurl requires.
        for (auto& c : _clients) {
            curl_multi_remove_handle(_multi, c->easy);
            curl_easy_cleanup(c->easy);
        }
        curl_multi_cleanup(_multi);
    }

    void run() {
        // Starts one request per client; afterwards each finished one is judged by done and
        // followed by next. When the budget or time is spent next adds nothing, the number in
        // flight falls to 0 and the loop ends without cutting off a request.
        for (auto& c : _clients) next(*c);
        int running = 0;
        do {
            curl_multi_perform(_multi, &running);
            CURLMsg* msg;
            int left;
            while ((msg = curl_multi_info_read(_multi, &left))) {
                if (msg->msg != CURLMSG_DONE) continue;
                Client* c = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &c);
                // The result is copied first because the message is no longer valid once its
                // handle has been removed. The removal in turn must precede next, which sets the
                // same handle up again.
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(_multi, msg->easy_handle);
                finish(c->easy, code, &c->ex, c->errorBuffer);
                done(*c);
                next(*c);
            }
            // Sleeps until a socket is ready or 100 ms have passed; without it the loop would spin
            // while it waits for replies.
            if (_inFlight > 0) curl_multi_poll(_multi, nullptr, 0, 100, nullptr);
        } while (_inFlight > 0);
    }

    Stats stats;
    // Copies the players of all clients. To be called after the worker's thread has been joined,
    // as nothing here is locked.
    std::vector<Player> players() const {
        std::vector<Player> all;
        for (const auto& c : _clients) all.insert(all.end(), c->players.begin(), c->players.end());
        return all;
    }

private:
    Kind choose(Client& c) {
        // Comes before the mix, so a client without a player makes one even when the share of new
        // is 0.
        if (c.current < 0) return kNew;
        int total = 0;
        for (int v : _o.mix) total += v;
        // A draw over the summed shares. With the default mix a pick of 24 passes new (22 left)
        // and login (19 left) and falls within the 20 of score.
        int pick = static_cast<int>(c.rng() % static_cast<std::uint64_t>(total));
        for (int k = 0; k < kKindCount; ++k) {
            if (pick < _o.mix[k]) return static_cast<Kind>(k);
            pick -= _o.mix[k];
        }
        return kPage;
    }

    void issue(Client& c, const std::string& path, const std::string* body, const std::string& cookie) {
        c.ex = Exchange();
        c.errorBuffer[0] = 0;
        prepare(c.easy, _o, path, body, cookie, &c.ex, c.errorBuffer);
        // Must follow prepare, whose reset would wipe it. run uses this pointer to get from a
        // finished handle back to its client.
        curl_easy_setopt(c.easy, CURLOPT_PRIVATE, &c);
        c.started = Clock::now();
        curl_multi_add_handle(_multi, c.easy);
        ++_inFlight;
    }

    void next(Client& c) {
        // This login takes nothing from the budget and ignores the deadline, so a player just
        // created still gets its session at the very end of the run.
        if (c.steps == 1) {  // the login that completes a new player
            c.body = "userId=" + engine::formEncode(c.players[static_cast<std::size_t>(c.current)].id) + "&gameId=" + _o.game +
                     "&pushId=&pushRegId=";
            issue(c, "apps/user/login", &c.body, "");
            return;
        }
        if (!_s.take()) return;
        c.kind = choose(c);
        // Adding a player may invalidate this pointer, so the login case below works with an index
        // instead.
        Player* p = c.current >= 0 ? &c.players[static_cast<std::size_t>(c.current)] : nullptr;
        switch (c.kind) {
            case kNew:
                c.steps = 0;
                c.body = "gameId=" + _o.game + "&pushId=&pushRegId=&publisherId=tolvex";
                issue(c, "apps/" + _o.game + "/user", &c.body, "");
                break;
            case kLogin: {
                // Another player of this client, or one the fill made.
                std::string id;
                long filled = _o.filled + _o.fill;
                int pick = -1;
                // With fewer than two players of its own a client always picks a filled one, if
                // there are any; otherwise half of the time. This spreads logins over the large
                // store without dropping the client's own players.
                if (filled > 0 && (c.players.size() < 2 || c.rng() % 2 == 0)) {
                    long i = static_cast<long>(c.rng() % static_cast<std::uint64_t>(filled));
                    id = filledId(_o.seed, i);
                    // A filled player drawn again reuses its entry, so the best score acknowledged
                    // earlier is not forgotten.
                    auto it = std::find_if(c.players.begin(), c.players.end(), [&](const Player& q) { return q.id == id; });
                    if (it == c.players.end()) {
                        Player q;
                        q.id = id;
                        q.filledBest = filledScore(_o.seed, i);
                        c.players.push_back(q);
                        pick = static_cast<int>(c.players.size()) - 1;
                    } else {
                        pick = static_cast<int>(it - c.players.begin());
                    }
                } else {
                    // The list is not empty here, since a login is chosen only when there is a
                    // current player. With a single player it simply logs in again.
                    pick = static_cast<int>(c.rng() % c.players.size());
                }
                c.current = pick;
                c.body = "userId=" + engine::formEncode(c.players[static_cast<std::size_t>(pick)].id) + "&gameId=" + _o.game +
                         "&pushId=&pushRegId=";
                issue(c, "apps/user/login", &c.body, "");
                break;
            }
            case kScore:
                // With --rising the score is 1 to 50 above the best known, so a best of 500 leads
                // to 501 up to 550, held at the largest 32-bit value. Otherwise it is drawn like a
                // game's score.
                c.sent = _o.rising ? std::min<std::int64_t>(std::max(p->ackBest, p->filledBest) + 1 +
                                                                  static_cast<std::int64_t>(c.rng() % 50),
                                                              2147483647)
                                   : drawScore(c.rng());
                // Raised before sending, because an upload whose answer is lost may still have
                // been stored and the checks must allow for it.
                p->maxSent = std::max(p->maxSent, c.sent);
                c.body = "score=" + std::to_string(c.sent);
                issue(c, "apps/score/" + _o.game, &c.body, p->cookie);
                break;
            case kPage: {
                // Most look at the top; some scroll somewhere down the board.
                long rows = std::max(1L, _s.knownRows.load());
                // Seven in ten ask for the top. The others draw a row and step back to the start
                // of its page: row 21 becomes offset 16. At least one row is assumed, so the
                // remainder is never taken by 0.
                long offset = c.rng() % 10 < 7 ? 0 : static_cast<long>(c.rng() % static_cast<std::uint64_t>(rows));
                offset -= offset % kPageSize;
                issue(c, "apps/score/" + _o.game + "?offset=" + std::to_string(offset) + "&limit=" + std::to_string(kPageSize),
                      nullptr, p->cookie);
                break;
            }
            case kRank:
                issue(c, "apps/score/" + _o.game + "?offset=0&limit=1", nullptr, p->cookie);
                break;
            default:
                break;
        }
    }

    void fail(Client& c, const std::string& what) {
        stats.errors[c.kind][what] += 1;
        // Filed under the second in which the request was sent, not the one in which it failed:
        // sent at 3.7 s and timed out at 33.7 s, it counts for second 3.
        stats.errorsBySecond[static_cast<long>(std::chrono::duration<double>(c.started - _s.start).count())] += 1;
        _s.failed++;
    }

    void done(Client& c) {
        --_inFlight;
        _s.finished++;
        // Timing and counts are taken for each exchange before it is judged, so failures are part
        // of the latency figures and of the request totals.
        auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - c.started).count();
        stats.micros[c.kind].push_back(static_cast<std::uint32_t>(std::min<long long>(micros, 0xffffffffLL)));
        stats.count[c.kind]++;
        rapidjson::Document d;
        // Evaluated from left to right, so the body is parsed only after a completed transfer with
        // status 200, and d can be relied on below.
        const bool ok = c.ex.code == CURLE_OK && c.ex.status == 200 && parseObject(c.ex.body, &d);
        if (!ok) {
            // Gives up the second half of making a player. Its entry may remain without a cookie,
            // and the checks pass over such entries.
            c.steps = 0;
            // A player left without a session starts over as a new one.
            if (c.kind == kLogin && c.current >= 0 && c.players[static_cast<std::size_t>(c.current)].cookie.empty())
                c.current = -1;
            if (c.ex.code != CURLE_OK) return fail(c, transportFailure(c.ex.code));
            return fail(c, c.ex.status == 200 ? "bad-reply" : std::to_string(c.ex.status));
        }
        Player* p = c.current >= 0 ? &c.players[static_cast<std::size_t>(c.current)] : nullptr;
        switch (c.kind) {
            case kNew:
                // Creating a player answers with its id but no session. Setting steps to 1 makes
                // next send the login at once, and changing the kind files that exchange under
                // login.
                if (c.steps == 0) {
                    Player q;
                    q.id = textMember(d, "userId");
                    if (q.id.empty()) return fail(c, "bad-reply");
                    c.players.push_back(q);
                    c.current = static_cast<int>(c.players.size()) - 1;
                    c.steps = 1;
                    c.kind = kLogin;  // the next exchange counts as a login
                }
                break;
            case kLogin:
                c.steps = 0;
                if (c.ex.setCookie.empty()) return fail(c, "no-cookie");
                p->cookie = c.ex.setCookie;
                break;
            case kScore:
                // The service must answer with the best score after the upload. It may be higher
                // than the one sent, from an earlier game, but a lower one means the upload did
                // not count.
                if (!d.HasMember("best") || !d["best"].IsInt64() || d["best"].GetInt64() < c.sent) return fail(c, "bad-reply");
                // This line and the next compare with the earlier best, so they must come before
                // it is updated. With a best of 500, sending 620 and getting 620 back counts as
                // raised, while sending 300 and getting 500 does not.
                if (p->ackBest < 0 && p->filledBest < 0) _s.knownRows++;
                if (d["best"].GetInt64() == c.sent && c.sent > std::max(p->ackBest, p->filledBest)) stats.raised++;
                p->ackBest = std::max(p->ackBest, d["best"].GetInt64());
                break;
            default:
                if (!d.HasMember("leaderboard") || !d["leaderboard"].IsArray()) return fail(c, "bad-reply");
                break;
        }
    }

    Shared& _s;
    const Options& _o;
    CURLM* _multi = nullptr;
    std::vector<std::unique_ptr<Client>> _clients;
    // Requests added to the multi handle and not yet handled by done. Touched by the worker's own
    // thread only, so it needs no atomic.
    int _inFlight = 0;
};

// ---------------------------------------------------------------- fill

bool fillStore(const Options& o, ServiceStore& store) {
    constexpr long kBatch = 20000;
    const auto start = Clock::now();
    std::printf("zarketa-load: filling %s with %ld players\n", store.location().c_str(), o.fill);
    std::fflush(stdout);
    std::vector<ServiceStore::BulkPlayer> batch;
    // Works in batches, so memory does not grow with the fill: 50000 players go in as 20000, 20000
    // and 10000.
    for (long at = 0; at < o.fill; at += kBatch) {
        batch.clear();
        for (long i = at; i < std::min(o.fill, at + kBatch); ++i) {
            // The names run from Recruit 1000 to Recruit 9999 and repeat in a large fill; the id
            // is what tells players apart.
            std::uint64_t h = mix64(o.seed ^ static_cast<std::uint64_t>(i) * 31);
            batch.push_back({filledId(o.seed, i), "Recruit " + std::to_string(1000 + h % 9000), filledScore(o.seed, i)});
        }
        std::string why;
        if (!store.bulkLoad(o.game, batch, &why)) {
            std::fprintf(stderr, "zarketa-load: the fill stopped after %ld players: %s\n", at, why.c_str());
            return false;
        }
        if (!o.quiet) {
            double s = std::chrono::duration<double>(Clock::now() - start).count();
            std::fprintf(stderr, "  %6.1f s  %ld of %ld players stored\n", s, std::min(o.fill, at + kBatch), o.fill);
        }
        // Looked at between batches, so an interrupt lets the current batch finish first.
        if (g_interrupted) {
            std::fprintf(stderr, "zarketa-load: interrupted during the fill\n");
            return false;
        }
    }
    double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("zarketa-load: filled %ld players in %.1f s (%.0f a second)\n", o.fill, s, o.fill / std::max(s, 1e-9));
    return true;
}

// ---------------------------------------------------------------- checks

struct CheckResult {
    long players = 0;
    long problems = 0;
    std::vector<std::string> lines;  // the first few problems
    void problem(const std::string& line) {
        // All problems are counted, but just the first ten are kept as text.
        if (++problems <= 10) lines.push_back(line);
    }
};

// The player's rank and the score on the row at that rank, read back
// through the service with the player's own session.
struct ReadBack {
    std::string id;
    // Filled in by checkThroughService. checkAgainstStore sets only the id and judges the rank
    // that comes back.
    std::int64_t expected = 0, maxSent = 0;
    std::int64_t rank = -1, score = -1;
    std::string error;
};

// Asks for the player's rank, then for the single row at that place: rank 17 is read at offset 16.
// Each call writes only to items from up to but not including to, so threads can share the vector
// without a lock. Each id must have a cookie in the map.
void readBack(const Options& o, std::vector<ReadBack>& items, std::size_t from, std::size_t to,
              const std::unordered_map<std::string, std::string>& cookies) {
    CURL* e = curl_easy_init();
    for (std::size_t i = from; i < to; ++i) {
        ReadBack& r = items[i];
        const std::string& cookie = cookies.at(r.id);
        Exchange a = perform(e, o, "apps/score/" + o.game + "?offset=0&limit=1", nullptr, cookie);
        rapidjson::Document d;
        if (a.code != CURLE_OK || a.status != 200 || !parseObject(a.body, &d) || !d.HasMember("rank") || !d["rank"].IsInt64()) {
            r.error = "reading its rank failed (" + (a.code != CURLE_OK ? a.error : std::to_string(a.status)) + ")";
            continue;
        }
        r.rank = d["rank"].GetInt64();
        if (r.rank < 1) {
            r.error = "the service gives it no rank";
            continue;
        }
        Exchange b = perform(e, o, "apps/score/" + o.game + "?offset=" + std::to_string(r.rank - 1) + "&limit=1", nullptr, cookie);
        rapidjson::Document row;
        // The row must be a single pair whose second part is the score, sent as text, hence the
        // conversion below.
        if (b.code != CURLE_OK || b.status != 200 || !parseObject(b.body, &row) || !row["leaderboard"].IsArray() ||
            row["leaderboard"].Size() != 1 || !row["leaderboard"][0].IsArray() || row["leaderboard"][0].Size() != 2 ||
            !row["leaderboard"][0][1].IsString()) {
            r.error = "reading the row at its rank failed";
            continue;
        }
        r.score = std::strtoll(row["leaderboard"][0][1].GetString(), nullptr, 10);
    }
    curl_easy_cleanup(e);
}

CheckResult checkThroughService(const Options& o, const std::vector<Player>& all, bool exact) {
    // One entry per player with an acknowledged score (several clients may
    // have played the same filled player: take the highest of each).
    std::unordered_map<std::string, ReadBack> byId;
    std::unordered_map<std::string, std::string> cookies;
    for (const Player& p : all) {
        // Without an acknowledged score there is nothing to verify, and without a session the
        // service cannot be asked for this player's rank.
        if (p.ackBest < 0 || p.cookie.empty()) continue;
        ReadBack& r = byId[p.id];
        r.id = p.id;
        // The fill's score counts too, since a filled player whose uploads were all lower must
        // still hold it.
        r.expected = std::max({r.expected, p.ackBest, p.filledBest});
        r.maxSent = std::max({r.maxSent, p.maxSent, p.filledBest, r.expected});
        cookies[p.id] = p.cookie;
    }
    std::vector<ReadBack> items;
    for (auto& [id, r] : byId) items.push_back(r);
    // The order of a hash map is not fixed; sorting by id gives the same slices and the same order
    // of reported problems for the same players.
    std::sort(items.begin(), items.end(), [](const ReadBack& a, const ReadBack& b) { return a.id < b.id; });
    // One thread for each 50 players, but at least 1 and at most 8: 30 players use one, 120 use
    // two, 1000 use eight. The slices below join without gap or overlap.
    const std::size_t threads = std::min<std::size_t>(8, std::max<std::size_t>(1, items.size() / 50));
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(readBack, std::cref(o), std::ref(items), items.size() * t / threads,
                          items.size() * (t + 1) / threads, std::cref(cookies));
    for (auto& t : pool) t.join();

    CheckResult result;
    result.players = static_cast<long>(items.size());
    for (const ReadBack& r : items) {
        // An exact check wants the very score acknowledged. Otherwise anything from that score up
        // to the highest one sent is accepted.
        if (!r.error.empty()) {
            result.problem("player " + r.id + ": " + r.error);
        } else if (exact ? r.score != r.expected : (r.score < r.expected || r.score > r.maxSent)) {
            result.problem("player " + r.id + ": acknowledged best " + std::to_string(r.expected) + ", but the row at its rank " +
                           std::to_string(r.rank) + " holds " + std::to_string(r.score));
        }
    }
    // Ranks are distinct, and a higher score never stands below a lower one.
    std::vector<const ReadBack*> ranked;
    // These point into items, which must not change from here on.
    for (const ReadBack& r : items)
        if (r.error.empty()) ranked.push_back(&r);
    std::sort(ranked.begin(), ranked.end(), [](const ReadBack* a, const ReadBack* b) { return a->rank < b->rank; });
    // After sorting by rank, comparing neighbours is enough. Rank 4 with 900 points and rank 9
    // with 950 is a problem when they stand next to each other here; equal scores at different
    // ranks are fine.
    for (std::size_t i = 1; i < ranked.size(); ++i) {
        if (ranked[i]->rank == ranked[i - 1]->rank)
            result.problem("players " + ranked[i - 1]->id + " and " + ranked[i]->id + " share rank " + std::to_string(ranked[i]->rank));
        else if (ranked[i]->score > ranked[i - 1]->score)
            result.problem("player " + ranked[i]->id + " (" + std::to_string(ranked[i]->score) + ") ranks below " +
                           ranked[i - 1]->id + " (" + std::to_string(ranked[i - 1]->score) + ")");
    }
    return result;
}

// Every stored best score of the game, in the leaderboard's order, straight
// from the store; each checked player's stored best and rank must match.
CheckResult checkAgainstStore(const Options& o, ServiceStore& store, const std::vector<Player>& all, bool exact) {
    CheckResult result;
    std::vector<ServiceStore::ScoreEntry> scores, chunk;
    // The sequence number of the last row read, from which the next chunk continues. This relies
    // on scanScores giving rows in rising order of it.
    std::int64_t after = 0;
    std::string why;
    for (;;) {
        // A connection the store opened before a database restart fails once;
        // the store then connects again, so a read is tried a few times.
        bool read = false;
        for (int attempt = 0; attempt < 5 && !read; ++attempt) {
            if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            read = store.scanScores(after, 50000, &chunk, &why);
        }
        if (!read) {
            result.problem("reading the store failed: " + why);
            return result;
        }
        if (chunk.empty()) break;
        // Taken from the whole chunk before other games are filtered out, because its last row may
        // belong to one of them.
        after = chunk.back().seq;
        for (auto& e : chunk)
            if (e.gameId == o.game) scores.push_back(std::move(e));
    }
    // Best score first, and for equal scores the lower sequence number first, so ranks are
    // distinct: two players with 500 at numbers 3 and 7 stand in that order.
    std::sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
        return a.best != b.best ? a.best > b.best : a.seq < b.seq;
    });
    std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> rankOf;  // id -> (rank, best)
    for (std::size_t i = 0; i < scores.size(); ++i)
        rankOf[scores[i].userId] = {static_cast<std::int64_t>(i) + 1, scores[i].best};

    std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> expected;  // id -> (ack, maxSent)
    std::unordered_map<std::string, std::string> cookies;
    for (const Player& p : all) {
        if (p.ackBest < 0 || p.cookie.empty()) continue;
        auto& e = expected[p.id];
        // The same rule as in the check through the service: the highest of all clients that
        // played this player, with the fill's score included.
        e.first = std::max({e.first, p.ackBest, p.filledBest});
        e.second = std::max({e.second, p.maxSent, p.filledBest, e.first});
        cookies[p.id] = p.cookie;
    }
    // The service's rank of a sample of the players (all when few).
    std::vector<ReadBack> items;
    for (const auto& [id, e] : expected) {
        // A player missing from the store is reported here and not asked about over HTTP.
        auto it = rankOf.find(id);
        if (it == rankOf.end()) {
            result.problem("player " + id + ": acknowledged best " + std::to_string(e.first) + " is not in the store");
            continue;
        }
        std::int64_t stored = it->second.second;
        if (exact ? stored != e.first : (stored < e.first || stored > e.second))
            result.problem("player " + id + ": acknowledged best " + std::to_string(e.first) + ", stored " + std::to_string(stored));
        ReadBack r;
        r.id = id;
        items.push_back(r);
    }
    result.players = static_cast<long>(expected.size());
    std::sort(items.begin(), items.end(), [](const ReadBack& a, const ReadBack& b) { return a.id < b.id; });
    // Each player costs two requests one after the other, so at most 2000 are asked. Sorting first
    // makes the choice the lowest ids and not a matter of hash order.
    if (items.size() > 2000) items.resize(2000);
    readBack(o, items, 0, items.size(), cookies);
    for (const ReadBack& r : items) {
        if (!r.error.empty()) continue;  // reported by the check through the service
        if (r.rank != rankOf[r.id].first)
            result.problem("player " + r.id + ": the service gives rank " + std::to_string(r.rank) + ", the store's order " +
                           std::to_string(rankOf[r.id].first));
    }
    return result;
}

void printCheck(const char* what, const CheckResult& r) {
    if (r.problems == 0) {
        std::printf("check: %s: passed (%ld players)\n", what, r.players);
        return;
    }
    std::printf("check: %s: FAILED, %ld problems among %ld players\n", what, r.problems, r.players);
    for (const auto& line : r.lines) std::printf("  %s\n", line.c_str());
}

// Sets a flag and nothing else, as little more is allowed in a signal handler; the loops notice it
// in their own time.
void onSignal(int) { g_interrupted = true; }

}  // namespace

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    // Summary lines and progress lines keep their order in one terminal or log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // --store may name the fleet's PostgreSQL database.
    zk::server::installPostgresStore();
    // Called before any thread exists, since global initialisation of libcurl is not thread-safe
    // in general.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fprintf(stderr, "zarketa-load: libcurl cannot start\n");
        return 3;
    }
    std::unique_ptr<ServiceStore> store;
    if (!o.store.empty()) {
        std::string why;
        store = zk::server::openServiceStore(o.store, &why);
        // The index wraps the store and takes it over. A failure of either step leaves a null
        // pointer with the reason in why, so one test below covers both.
        if (store && !o.leaderboard.empty())
            store = zk::server::RedisLeaderboardStore::open(std::move(store), o.leaderboard, {}, &why);
        if (!store) {
            std::fprintf(stderr, "zarketa-load: %s\n", why.c_str());
            return 3;
        }
    }
    if (o.fill && !fillStore(o, *store)) return 1;
    // A run that only fills ends here, with success.
    if (o.requests == 0) return 0;

    // A first request tells a wrong URL or authority apart from a load problem.
    {
        CURL* e = curl_easy_init();
        Exchange ex = perform(e, o, "apps/score/" + o.game + "?offset=0&limit=1", nullptr, "");
        curl_easy_cleanup(e);
        // Only a failed transfer stops the run. An HTTP error status passes, because this request
        // has no session and the service may well refuse it.
        if (ex.code != CURLE_OK) {
            std::fprintf(stderr, "zarketa-load: cannot reach %s: %s\n", o.url.c_str(), ex.error.c_str());
            return 3;
        }
    }

    Shared shared(o);
    shared.knownRows = o.fill + o.filled;
    const auto start = Clock::now();
    shared.start = start;
    // Converted to microseconds so that fractions count: 0.5 seconds become 500000.
    shared.end = start + std::chrono::microseconds(static_cast<long long>(o.seconds * 1e6));
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < o.threads; ++t) {
        // Splits the clients without losing any to rounding: 10 on 4 threads gives 2, 3, 2 and 3.
        int n = o.clients * (t + 1) / o.threads - o.clients * t / o.threads;
        workers.push_back(std::make_unique<Worker>(shared, t, n));
    }
    std::vector<std::thread> threads;
    // Each thread refers to its element of workers, so the vector must not change before the
    // threads are joined.
    for (auto& w : workers) threads.emplace_back([&w] { w->run(); });
    std::atomic<bool> running{true};
    std::thread progress([&] {
        long last = 0;
        auto lastAt = start;
        while (running) {
            // Waits a second in ten short sleeps, so the end of the run is noticed within about a
            // tenth of a second.
            for (int i = 0; i < 10 && running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!running || o.quiet) continue;
            auto now = Clock::now();
            long done = shared.finished.load();
            // The rate covers the time since the last line printed, not the whole run.
            double rate = (done - last) / std::max(1e-9, std::chrono::duration<double>(now - lastAt).count());
            std::fprintf(stderr, "  %6.1f s  %9ld requests  %8.0f/s  %ld errors\n",
                         std::chrono::duration<double>(now - start).count(), done, rate, shared.failed.load());
            last = done;
            lastAt = now;
        }
    });
    // The statistics and players have no locks, so they may be read only once all worker threads
    // have ended.
    for (auto& t : threads) t.join();
    running = false;
    progress.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    Stats all;
    std::vector<Player> players;
    for (auto& w : workers) {
        all.merge(w->stats);
        auto ps = w->players();
        players.insert(players.end(), ps.begin(), ps.end());
    }
    // Closes the load connections before the checks open their own. Statistics and players have
    // been copied out by now, and the handles are gone well before curl_global_cleanup.
    workers.clear();

    long total = 0, errors = 0;
    std::vector<std::uint32_t> every;
    for (int k = 0; k < kKindCount; ++k) {
        total += all.count[k];
        // The samples of all kinds together, because percentiles of the whole cannot be worked out
        // from those of the parts.
        every.insert(every.end(), all.micros[k].begin(), all.micros[k].end());
        for (const auto& [what, n] : all.errors[k]) errors += n;
    }
    std::printf("zarketa-load: %ld requests in %.2f s (%.0f a second) against %s, %d clients, seed %" PRIu64 "%s\n",
                total, elapsed, total / std::max(elapsed, 1e-9), o.url.c_str(), o.clients, o.seed,
                g_interrupted ? " (interrupted)" : "");
    std::printf("%-6s %9s %9s %9s %9s %9s %7s\n", "kind", "requests", "per s", "p50 ms", "p99 ms", "p999 ms", "errors");
    // Prints one line of the table. Requests and rates include the failed ones, and the samples
    // are reordered on the way.
    auto row = [&](const char* name, long count, std::vector<std::uint32_t>& v, long errs) {
        double p50 = percentile(v, 0.50), p99 = percentile(v, 0.99), p999 = percentile(v, 0.999);
        std::printf("%-6s %9ld %9.0f %9.2f %9.2f %9.2f %7ld\n", name, count, count / std::max(elapsed, 1e-9), p50, p99,
                    p999, errs);
    };
    for (int k = 0; k < kKindCount; ++k) {
        long errs = 0;
        for (const auto& [what, n] : all.errors[k]) errs += n;
        row(kKindNames[k], all.count[k], all.micros[k], errs);
    }
    row("all", total, every, errors);
    std::printf("score uploads that raised a best: %ld of %ld\n", all.raised, all.count[kScore]);
    // The same failure under different kinds is added up here, so this line shows what went wrong
    // whatever the player was doing.
    std::map<std::string, long> byStatus;
    for (int k = 0; k < kKindCount; ++k)
        for (const auto& [what, n] : all.errors[k]) byStatus[what] += n;
    std::string statusLine;
    for (const auto& [what, n] : byStatus) statusLine += (statusLine.empty() ? "" : ", ") + what + ": " + std::to_string(n);
    std::printf("errors by status: %s\n", statusLine.empty() ? "none" : statusLine.c_str());
    long resets = byStatus.count("reset") ? byStatus["reset"] : 0;
    std::printf("connections reset: %ld\n", resets);
    std::string seconds;
    for (const auto& [second, n] : all.errorsBySecond)
        seconds += (seconds.empty() ? "" : ", ") + std::to_string(second) + ": " + std::to_string(n);
    std::printf("errors by second of the run: %s\n", seconds.empty() ? "none" : seconds.c_str());

    // With no failed request every acknowledged best must be stored exactly;
    // after failures an unanswered upload may have been stored too.
    const bool exact = errors == 0;
    CheckResult service = checkThroughService(o, players, exact);
    printCheck("every acknowledged best score is stored and its rank agrees with the scores (read back through the service)", service);
    // --allow-errors forgives failed requests but not a failed check, so a lost score still fails
    // the run.
    bool passed = (errors == 0 || o.allowErrors) && service.problems == 0;
    if (store) {
        CheckResult fromStore = checkAgainstStore(o, *store, players, exact);
        printCheck("stored best scores and ranks agree with a recomputation from the store", fromStore);
        passed = passed && fromStore.problems == 0;
    }
    // An interrupted run still prints its figures and checks, but never counts as passed.
    if (g_interrupted) passed = false;
    std::printf("zarketa-load: %s\n", passed ? "passed" : "FAILED");
    curl_global_cleanup();
    return passed ? 0 : 1;
}
