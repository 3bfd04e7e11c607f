// JSON conversion of the social toolkit against rapidjson alone, on a graph
// answer of about 20 KB (the player's "/me" fields with a page of friends).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>

#include "Classes/quorl/utils/JsonUtils.h"
#include "engine/base/Log.h"

namespace {

// UTF-8 letters such as "é" and "ü" make both parsers handle bytes beyond ASCII. The index i % 16
// needs sixteen entries here.
const char* const kFirstNames[] = {"Ana", "Bruno", "Chloé", "Dmitri", "Emeka", "Fatima", "Gustavo", "Hana",
                                   "Ivan", "Jia", "Kofi", "Lucía", "Mateo", "Nadia", "Omar", "Priya"};
// Stepping by 7 visits all sixteen entries before repeating, since 7 and 16 share no factor: i = 1
// gives "Bruno O'Brien", i = 2 "Chloé Kim". The 64 friends so hold sixteen different full names,
// four times each.
const char* const kLastNames[] = {"Lima", "Okafor", "Novak", "Silva", "Haddad", "Tanaka", "Müller", "O'Brien",
                                  "Kowalski", "Nguyen", "Rossi", "Dubois", "Andersen", "Mehta", "Kim", "Costa"};
const char* const kCities[] = {"São Paulo, Brazil", "Lagos, Nigeria", "Kraków, Poland", "Osaka, Japan"};

// A deterministic graph answer: ids beyond 32 bits (kept as text by the
// parser), nested pictures, booleans, doubles, escapes, nulls and paging.
std::string makeGraphAnswer() {
    std::string s;
    // Holds half a friend at a time. snprintf cuts off what does not fit, which would leave the
    // JSON broken, so a longer format or name needs a larger buffer.
    char buf[512];
    s += R"({"id":"10153922478631942","name":"Ana Lima","first_name":"Ana","last_name":"Lima",)";
    s += R"("email":"ana.lima@example.com","gender":"female","locale":"pt_BR","timezone":-3,)";
    s += R"("verified":true,"updated_time":"2015-04-11T18:22:05+0000","middle_name":null,)";
    s += R"("location":{"id":"112047398814697","name":"São Paulo, Brazil"},)";
    s += R"("picture":{"data":{"is_silhouette":false,"height":100,"width":100,)";
    s += R"("url":"https:\/\/scontent.example.net\/v\/t1.0-1\/p100x100\/11111_222_333_n.jpg?oh=ab12&oe=5F00"}},)";
    s += R"("scores":{"data":[{"score":1840,"application":{"name":"Zarketa Assault","id":"1523864101234567"}}]},)";
    s += R"("friends":{"data":[)";
    for (int i = 0; i < 64; ++i) {
        if (i) s += ',';
        const char* first = kFirstNames[i % 16];
        const char* last = kLastNames[(i * 7) % 16];
        // The text stops after a comma inside the friend's object, and the second snprintf must
        // complete it. For i = 2 it gives id 10152000000015838, "Chloé Kim", installed true, score
        // 674 and ratio 0.117647.
        std::snprintf(buf, sizeof buf,
                      R"({"id":"%llu","name":"%s %s","first_name":"%s","installed":%s,"score":%d,"ratio":%.6f,)",
                      10152000000000000ULL + static_cast<unsigned long long>(i) * 7919ULL, first, last, first,
                      i % 3 ? "true" : "false", (i * 337) % 5000, (i % 17) / 17.0);
        s += buf;
        // The nickname has no quotes in the format because null must stand bare; every fifth
        // friend brings its own quotes with escaped ones inside. In a raw string "\/" reaches the
        // JSON as an escape, so the parser has to undo each one. The three closing braces end
        // data, picture and the friend.
        std::snprintf(buf, sizeof buf,
                      R"("location":{"name":"%s"},"nickname":%s,"picture":{"data":{"is_silhouette":%s,)"
                      R"("url":"https:\/\/scontent.example.net\/v\/t1.0-1\/c%d.0.50.50\/p50x50\/%d_n.jpg"}}})",
                      kCities[i % 4], i % 5 ? "null" : "\"\\\"the boss\\\"\"", i % 9 ? "false" : "true", i, 90000 + i);
        s += buf;
    }
    // Ends the friends array but not its object: paging and summary belong beside data, and the
    // last three braces close summary, friends and the root.
    s += R"(],"paging":{"cursors":{"before":"QVFIUmFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6","after":"QVFIUjEyMzQ1Njc4OTA"},)";
    s += R"("next":"https:\/\/graph.example.com\/v2.3\/10153922478631942\/friends?limit=64&after=QVFIUjEyMzQ1Njc4OTA"},)";
    s += R"("summary":{"total_count":412}}})";
    return s;
}

const std::string& graphAnswer() {
    // Built and checked once, on the first call, and kept until exit, so the references the
    // benchmarks hold stay valid. The trial parse is there because a rejected text would give a
    // quick but meaningless time; a failure is only logged and the benchmarks still run.
    static const std::string text = [] {
        std::string t = makeGraphAnswer();
        bool ok = false;
        quorl::utils::JsonUtils::parse(t, &ok);
        if (!ok) engine::log("bench: the graph answer does not parse");
        return t;
    }();
    return text;
}

void BM_QuorlParse(benchmark::State& state) {
    const std::string& text = graphAnswer();
    for (auto _ : state) {
        // The value dies at the end of each pass, so the time covers freeing the tree as well as
        // building it.
        engine::Value v = quorl::utils::JsonUtils::parse(text);
        benchmark::DoNotOptimize(v);
    }
    // The library divides this total by the measured time to report bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_QuorlParse);

// The floor: rapidjson's own document parse, default flags.
void BM_RapidjsonDocumentParse(benchmark::State& state) {
    const std::string& text = graphAnswer();
    for (auto _ : state) {
        // A new document for each pass keeps its allocator's set-up and release in the time, to
        // match the value tree built and freed above. Parse leaves the text unchanged, so it can
        // be read again.
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidjsonDocumentParse);

// Runs of kRun calls of the toolkit's side, then kRun of rapidjson's, in turn
// for every iteration, each run timed alone. Counters: the mean microseconds
// of one call on each side, and "ratio", the toolkit's time over rapidjson's.
constexpr int kRun = 256;
template <class Toolkit, class Rapidjson>
void timeSideBySide(benchmark::State& state, Toolkit&& toolkit, Rapidjson&& rapidjson) {
    using Clock = std::chrono::steady_clock;
    Clock::duration quorlTime{}, rapidjsonTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRun; ++i) toolkit();
        auto t1 = Clock::now();
        for (int i = 0; i < kRun; ++i) rapidjson();
        auto t2 = Clock::now();
        quorlTime += t1 - t0;
        rapidjsonTime += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations()) * kRun;
    state.counters["quorl_us"] = std::chrono::duration<double, std::micro>(quorlTime).count() / n;
    state.counters["rapidjson_us"] = std::chrono::duration<double, std::micro>(rapidjsonTime).count() / n;
    state.counters["ratio"] =
        std::chrono::duration<double>(quorlTime).count() / std::chrono::duration<double>(rapidjsonTime).count();
}

// The two parses, each measured alone: a run of kRun parses by the toolkit,
// then a run of kRun by rapidjson, and so on. Alternating single parses
// would let each parser's allocations disturb the other's (it slowed
// rapidjson by a fifth); runs this long keep each on its own while a drift
// in the machine's speed still moves both. "ratio" is the toolkit's parse
// over rapidjson's document parse (the target is at most 2.0).
void BM_QuorlVsRapidjsonParse(benchmark::State& state) {
    const std::string& text = graphAnswer();
    timeSideBySide(
        state,
        [&text] {
            engine::Value v = quorl::utils::JsonUtils::parse(text);
            benchmark::DoNotOptimize(v);
        },
        [&text] {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document);
        });
}
BENCHMARK(BM_QuorlVsRapidjsonParse);

// rapidjson with the exact number reading the toolkit uses.
void BM_RapidjsonDocumentParseFullPrecision(benchmark::State& state) {
    const std::string& text = graphAnswer();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RapidjsonDocumentParseFullPrecision);

void BM_QuorlWrite(benchmark::State& state) {
    // Parsed before the loop, so that only the writing is timed.
    const engine::Value value = quorl::utils::JsonUtils::parse(graphAnswer());
    // Lives outside the loop because the throughput counts the bytes written, which need not equal
    // the length of the parsed text.
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = quorl::utils::JsonUtils::toJsonString(value);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["out_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_QuorlWrite);

// rapidjson's Writer over its document of the same answer. Not the same
// text as the toolkit writes: the toolkit's values hold no null members
// (they are dropped when read) and it writes doubles in fixed notation with
// 16 decimals, where rapidjson writes the shortest form; see the like-for-like
// floor below.
void BM_RapidjsonWriter(benchmark::State& state) {
    rapidjson::Document document;
    // Both calls return the same static string, so pointer and length belong together.
    document.Parse(graphAnswer().data(), graphAnswer().size());
    size_t bytes = 0;
    for (auto _ : state) {
        // A new buffer each time includes its growth in the cost, as the string returned by
        // toJsonString does above.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["out_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RapidjsonWriter);

// A rapidjson Writer that writes doubles as the toolkit does (fixed, 16 decimals).
class FixedDoubleWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using rapidjson::Writer<rapidjson::StringBuffer>::Writer;
    bool Double(double d) {
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 16);
        return RawValue(buf, static_cast<std::size_t>(res.ptr - buf), rapidjson::kNumberType);
    }
};

// Like for like: rapidjson writes the document of the toolkit's own output
// (no null members, the same member order) with the toolkit's doubles, so
// both write the very same bytes (checked before timing); "ratio" is the
// toolkit's write over rapidjson's, measured in runs of kRun each.
void BM_QuorlVsRapidjsonWriteLikeForLike(benchmark::State& state) {
    const engine::Value value = quorl::utils::JsonUtils::parse(graphAnswer());
    const std::string expected = quorl::utils::JsonUtils::toJsonString(value);
    rapidjson::Document document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(expected.data(), expected.size());
    {
        rapidjson::StringBuffer buffer;
        FixedDoubleWriter writer(buffer);
        document.Accept(writer);
        if (std::string(buffer.GetString(), buffer.GetSize()) != expected) {
            state.SkipWithError("rapidjson does not write the toolkit's text: the comparison would not be like for like");
            return;
        }
    }
    timeSideBySide(
        state,
        [&value] {
            std::string out = quorl::utils::JsonUtils::toJsonString(value);
            benchmark::DoNotOptimize(out);
        },
        [&document] {
            rapidjson::StringBuffer buffer;
            FixedDoubleWriter writer(buffer);
            document.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        });
    state.counters["out_bytes"] = static_cast<double>(expected.size());
}
BENCHMARK(BM_QuorlVsRapidjsonWriteLikeForLike);

}  // namespace

BENCHMARK_MAIN();
