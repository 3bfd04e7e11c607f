// Value-path get, set and clear on parsed trees, checked against a small
// model of what each operation must do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "Classes/quorl/utils/JsonUtils.h"
#include "Classes/quorl/utils/StringUtils.h"
#include "Classes/quorl/utils/ValueUtils.h"
#include "FuzzSupport.h"

using engine::Value;
using quorl::utils::JsonUtils;
using quorl::utils::StringUtils;
using quorl::utils::ValueGetter;
using quorl::utils::ValueSetter;
using zk_fuzz::check;

namespace {

// Cuts on every "/" (independently of StringUtils::split).
std::vector<std::string> segmentsOf(const std::string& path) {
    // Starting with one empty segment means the result is never empty: "" gives one empty segment,
    // "a/" gives "a" and "", and "a//b" gives "a", "" and "b".
    std::vector<std::string> out(1);
    for (char c : path) {
        if (c == '/')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Where the model says a set at path must land: every level but the last
// is absent or a map, under a map root.
bool settable(const Value& root, const std::vector<std::string>& segments) {
    const Value* current = &root;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Tested before the last-segment test, so the parent of the final key must be a map too.
        // With {"a":5} and "a/b", the walk steps from the root to 5, and 5 is no map, so the set
        // must be refused.
        if (current->getType() != Value::Type::MAP) return false;
        if (i + 1 == segments.size()) return true;
        const auto& map = current->asValueMap();
        auto found = map.find(segments[i]);
        // Nothing exists below an absent key, so no other value can stand in the way of the
        // remaining levels.
        if (found == map.end()) return true;
        current = &found->second;
    }
    return true;
}

// Gives a pointer into root itself, not a copy, so callers can compare addresses. It is null when
// a key is missing or a level above is no map, and it holds only until the tree changes.
const Value* modelGet(const Value& root, const std::vector<std::string>& segments) {
    const Value* current = &root;
    for (const std::string& segment : segments) {
        if (current->getType() != Value::Type::MAP) return nullptr;
        const auto& map = current->asValueMap();
        auto found = map.find(segment);
        if (found == map.end()) return nullptr;
        current = &found->second;
    }
    return current;
}

std::string pathFrom(FuzzedDataProvider& in) {
    // Mostly short paths over a few key letters, so paths meet each other.
    std::string raw = in.ConsumeRandomLengthString(24);
    if (in.ConsumeBool()) return raw;
    std::string path;
    // The cast keeps the index from going negative where char is signed: byte 0xFF counts as 255
    // and picks 'a'. Remainders 2 and 4 both give '/', so empty segments come up often.
    for (char c : raw) path += "ab/c/"[static_cast<unsigned char>(c) % 5];
    return path;
}

}  // namespace

// The input is read as a small program: JSON text for the starting tree, then up to 64 operations
// that all work on that same tree. The order of the Consume calls decides what a saved input
// means, so adding or moving one changes what existing inputs test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    FuzzedDataProvider in(data, size);

    bool ok = false;
    Value root = JsonUtils::parse(in.ConsumeRandomLengthString(512), &ok);
    // The bool is drawn only after a successful parse, so the two outcomes consume different
    // amounts of input.
    if (!ok || in.ConsumeBool()) root = Value(engine::ValueMap());
    if (in.ConsumeIntegral<uint8_t>() == 0) root = Value(5);  // a root that is no map

    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        const std::string path = pathFrom(in);
        const std::vector<std::string> segments = segmentsOf(path);
        check(StringUtils::split(path, "/") == segments, "split cuts on every separator", path);
        // Both the copy and canSet must be taken before the switch, which changes root; the checks
        // after it judge the operation against the tree as it was.
        const Value before = root;
        const bool canSet = settable(root, segments);

        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0: {  // get
                // Compared by address, since a stored null and a failed get would look the same by
                // value.
                const Value& got = ValueGetter::get(root, path);
                const Value* model = modelGet(root, segments);
                if (model)
                    check(&got == model, "get finds the value in the tree", path);
                else
                    check(&got == &ValueGetter::NonConstNull, "a failed get gives NonConstNull", path);
                break;
            }
            case 1: {
                const int v = in.ConsumeIntegral<int>();
                ValueSetter::set(root, path, v);
                if (canSet) check(ValueGetter::get(root, path) == Value(v) && ValueGetter::getInt(root, path) == v,
                                  "an int reads back", path);
                break;
            }
            case 2: {
                const long v = in.ConsumeIntegral<long>();
                ValueSetter::set(root, path, v);
                if (canSet) check(ValueGetter::getLong(root, path) == v, "a long reads back", path);
                break;
            }
            case 3: {
                const double v = in.ConsumeFloatingPoint<double>();
                ValueSetter::set(root, path, v);
                if (canSet)
                    check(ValueGetter::getString(root, path) == StringUtils::toString(v), "a double is its text",
                          path);
                break;
            }
            case 4: {
                const float v = in.ConsumeFloatingPoint<float>();
                ValueSetter::set(root, path, v);
                // Compares the stored value itself with a text Value, while the double case above
                // reads through getString.
                if (canSet)
                    check(ValueGetter::get(root, path) == Value(StringUtils::toString(v)), "a float is its text", path);
                break;
            }
            case 5: {
                const bool v = in.ConsumeBool();
                ValueSetter::set(root, path, v);
                if (canSet) check(ValueGetter::get(root, path) == Value(v), "a bool reads back", path);
                break;
            }
            case 6: {
                const std::string v = in.ConsumeRandomLengthString(32);
                ValueSetter::set(root, path, v);
                if (canSet) check(ValueGetter::getString(root, path) == v, "a text reads back", path);
                break;
            }
            case 7: {  // a value taken from the tree itself, maybe from below the target
                const std::string from = pathFrom(in);
                // Copied before the set, because the source may lie inside the target: with path
                // "a" and from "a/b", writing "a" replaces the map that holds the source.
                const Value expected = ValueGetter::get(root, from);
                ValueSetter::set(root, path, ValueGetter::get(root, from));
                if (canSet) check(ValueGetter::get(root, path) == expected, "a value from the tree lands", path);
                break;
            }
            case 8: {  // a parsed sub-tree
                // Text that does not parse gives null, so this case also puts nulls into the tree.
                const Value v = JsonUtils::parse(in.ConsumeRandomLengthString(64));
                ValueSetter::set(root, path, v);
                if (canSet) check(ValueGetter::get(root, path) == v, "a value lands", path);
                break;
            }
            default: {
                ValueSetter::clear(root, path);
                // The address shows that the entry is gone, not merely set to null.
                check(&ValueGetter::get(root, path) == &ValueGetter::NonConstNull, "a cleared path is gone", path);
                if (!modelGet(before, segments)) check(root == before, "clearing nothing changes nothing", path);
                break;
            }
        }
        // Holds for get and clear as well: when canSet is false, a level above the last key is no
        // map, so there is nothing at path to clear.
        if (!canSet) check(root == before, "a refused set changes nothing", path);
        // Failed gets all refer to this one shared object, so a write that reached it would spoil
        // later lookups.
        check(ValueGetter::NonConstNull.isNull(), "NonConstNull stays null", path);
    }
    // Whatever was built still writes as JSON that reads back, nulls left
    // out (unless the paths nested it past the reader's limit).
    if (root.getType() == Value::Type::MAP) {
        bool readBack = false;
        const Value again = JsonUtils::parse(JsonUtils::toJsonString(root), &readBack);
        const std::string expected = zk_fuzz::canonical(zk_fuzz::withoutNulls(root));
        if (readBack)
            check(zk_fuzz::canonical(again) == expected, "the tree writes and reads back",
                  expected + "\n--->\n" + zk_fuzz::canonical(again));
    }
    return 0;
}
