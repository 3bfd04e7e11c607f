/*
 * Pins how slash-separated paths read, write and erase entries in nested Value maps. Most tests
 * build a small tree, call ValueSetter or ValueGetter on it, then compare the whole tree or the
 * reference returned. A LogCapture made before the calls records what they log, so a test can tell
 * a quiet miss from an assertion. The getter tests and the clear tests meet in NonConstNull, the
 * one shared object that a failed lookup returns, which has to stay null for later lookups.
 */
#include "Classes/quorl/utils/ValueUtils.h"

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "engine/testing/LogCapture.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using quorl::utils::ValueGetter;
using quorl::utils::ValueSetter;
using engine::LogCapture;
using Strings = std::vector<std::string>;

namespace {

// The setter tests start from a map because a root of another type is refused; a
// default-constructed Value is null, not an empty map.
Value emptyMap() { return Value(ValueMap()); }

// {"me": {"name": "Ana", "id": "12345678901", "age": 31, "friends": {"data": [1, 2]}}}
Value sampleTree() {
    // The id is text because 12345678901 does not fit a 32-bit int; getLong parses it back. The
    // other leaves give an int, a string and a vector for paths to run into.
    Value root = emptyMap();
    ValueMap friends{{"data", Value(ValueVector{Value(1), Value(2)})}};
    root.asValueMap()["me"] = Value(ValueMap{{"name", Value("Ana")},
                                             {"id", Value("12345678901")},
                                             {"age", Value(31)},
                                             {"friends", Value(friends)}});
    return root;
}

}  // namespace

TEST(QuorlValueGetter, ReturnsReferencesIntoTheTree) {
    LogCapture log;
    const Value root = sampleTree();
    const Value& name = ValueGetter::get(root, "me/name");
    // Comparing addresses shows that the getter returns the node itself; an equal copy would pass
    // a comparison of values but fail here.
    EXPECT_EQ(&name, &root.asValueMap().at("me").asValueMap().at("name"));
    EXPECT_EQ(ValueGetter::get(root, "me/friends/data").asValueVector().size(), 2u);
    EXPECT_EQ(ValueGetter::getString(root, "me/name"), "Ana");
    EXPECT_EQ(ValueGetter::getInt(root, "me/age"), 31);
    EXPECT_EQ(ValueGetter::getLong(root, "me/id"), 12345678901L);
    // Without segments the root itself comes back.
    EXPECT_EQ(&ValueGetter::get(root, Strings{}), &root);
    EXPECT_TRUE(log.lines().empty());
}

TEST(QuorlValueGetter, MissingPathsGiveNullAndZeroValues) {
    LogCapture log;
    const Value root = sampleTree();
    // The misses fall at different depths: "x" and "a/b" fail at the root, "me/missing" at its
    // last segment, and "me/friends/none/deeper" at "none" with a segment still to go.
    for (const std::string path : {"x", "a/b", "me/missing", "me/friends/none/deeper"}) {
        EXPECT_EQ(&ValueGetter::get(root, path), &ValueGetter::NonConstNull) << path;
        EXPECT_EQ(ValueGetter::getInt(root, path), 0);
        EXPECT_EQ(ValueGetter::getLong(root, path), 0L);
        EXPECT_EQ(ValueGetter::getFloat(root, path), 0.0f);
        EXPECT_EQ(ValueGetter::getDouble(root, path), 0.0);
        EXPECT_FALSE(ValueGetter::getBool(root, path));
        EXPECT_EQ(ValueGetter::getString(root, path), "");
    }
    EXPECT_TRUE(log.lines().empty()) << "a missing key is no failure";
}

TEST(QuorlValueGetter, EmptySegmentAssertsButIsStillLookedUp) {
    {
        LogCapture log;
        const Value root = sampleTree();
        EXPECT_EQ(&ValueGetter::get(root, ""), &ValueGetter::NonConstNull);
        EXPECT_EQ(log.assertions(), Strings{"Fix me - empty key is not allowed"});
        // An empty segment logs two lines: the assertion's message, then the function and source
        // file that raised it.
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_NE(log.lines()[1].find("function:get line:"), std::string::npos) << log.lines()[1];
        EXPECT_NE(log.lines()[1].find("ValueUtils.cpp"), std::string::npos) << log.lines()[1];
    }
    {
        LogCapture log;
        Value root = emptyMap();
        root.asValueMap()[""] = Value(ValueMap{{"b", Value(7)}});
        // "/b" splits into "" and "b": the empty key finds the inner map, and "b" finds 7 in it.
        EXPECT_EQ(ValueGetter::getInt(root, "/b"), 7);
        EXPECT_EQ(ValueGetter::getInt(root, ""), 0);  // found a map: it converts to 0
        EXPECT_EQ(ValueGetter::get(root, "").getType(), Value::Type::MAP);
        // One assertion for each of the three lookups above, as each path has one empty segment.
        // The parentheses matter: Strings(3, text) is three copies of the text.
        EXPECT_EQ(log.assertions(), Strings(3, "Fix me - empty key is not allowed"));
    }
}

TEST(QuorlValueGetter, NonMapOnTheWayLogsItsTypeCode) {
    // The logged type belongs to the value that could not be entered, while the message names the
    // segment that was wanted from it: "me/age/x" stops at the int 31, so it logs type 2 and "x".
    struct Case {
        std::string path;
        std::string typeLine;
        std::string message;
    };
    const Case cases[] = {
        {"me/age/x", "type = 2", "Fix me x"},
        {"me/name/first", "type = 6", "Fix me first"},
        // vectors are never indexed, not even by a segment of digits
        {"me/friends/data/0", "type = 7", "Fix me 0"},
    };
    const Value root = sampleTree();
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(&ValueGetter::get(root, c.path), &ValueGetter::NonConstNull) << c.path;
        ASSERT_EQ(log.lines().size(), 3u) << c.path;
        EXPECT_EQ(log.lines()[0], c.typeLine);
        EXPECT_EQ(log.lines()[1], "Assert failed: " + c.message);
    }
    LogCapture log;
    // The temporary root lives until the end of this full expression, so the returned reference
    // must be used here and not kept.
    EXPECT_TRUE(ValueGetter::get(Value(), "a").isNull());
    EXPECT_EQ(log.lines().at(0), "type = 0");
}

TEST(QuorlValueGetter, DigitSegmentsAreKeyTexts) {
    Value root = emptyMap();
    root.asValueMap()["0"] = Value("zero");
    EXPECT_EQ(ValueGetter::getString(root, "0"), "zero");
}

TEST(QuorlValueSetter, CreatesMissingLevelsAndKeepsSiblings) {
    LogCapture log;
    Value root = emptyMap();
    // The first call creates "a" and "b" on its way to "c"; the second has to find them and add
    // "d" beside "c" without replacing either map.
    ValueSetter::set(root, "a/b/c", 5);
    ValueSetter::set(root, "a/b/d", 6);
    const Value expected(ValueMap{{"a", Value(ValueMap{{"b", Value(ValueMap{{"c", Value(5)}, {"d", Value(6)}})}})}});
    EXPECT_EQ(root, expected) << root.getDescription();
    EXPECT_TRUE(log.lines().empty());
}

TEST(QuorlValueSetter, StorageFormsAndWhatTheGettersReadBack) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one passes
        // a literal of its own type, and that type selects the set overload: 12 stays an int, 12L
        // becomes the text "12".
        void (*store)(Value& root);
        Value stored;
        // Long and int results are listed separately because they can differ: a stored true reads
        // as 0 through getLong but as 1 through getInt.
        long asLong;
        int asInt;
        std::string asString;
    };
    const Case cases[] = {
        {"int", [](Value& r) { ValueSetter::set(r, "x", 12); }, Value(12), 12, 12, "12"},
        {"long", [](Value& r) { ValueSetter::set(r, "x", 12L); }, Value("12"), 12, 12, "12"},
        {"negative long", [](Value& r) { ValueSetter::set(r, "x", -40L); }, Value("-40"), -40, -40, "-40"},
        {"float", [](Value& r) { ValueSetter::set(r, "x", 1.5f); }, Value("1.5000000"), 1, 1, "1.5000000"},
        {"negative float", [](Value& r) { ValueSetter::set(r, "x", -12.5f); }, Value("-12.5000000"), -12, -12,
         "-12.5000000"},
        {"double", [](Value& r) { ValueSetter::set(r, "x", 0.25); }, Value("0.2500000000000000"), 0, 0,
         "0.2500000000000000"},
        {"bool", [](Value& r) { ValueSetter::set(r, "x", true); }, Value(true), 0, 1, "true"},
        {"text", [](Value& r) { ValueSetter::set(r, "x", std::string(" 77 apples")); }, Value(" 77 apples"), 77, 77,
         " 77 apples"},
        {"chars", [](Value& r) { ValueSetter::set(r, "x", "abc"); }, Value("abc"), 0, 0, "abc"},
        {"null chars", [](Value& r) { ValueSetter::set(r, "x", static_cast<const char*>(nullptr)); }, Value(""), 0, 0,
         ""},
        {"value", [](Value& r) { ValueSetter::set(r, "x", Value(2.0)); }, Value(2.0), 2, 2, "2.0000000000000000"},
    };
    for (const Case& c : cases) {
        Value root = emptyMap();
        c.store(root);
        EXPECT_EQ(ValueGetter::get(root, "x"), c.stored) << c.what << ": " << root.getDescription();
        EXPECT_EQ(ValueGetter::getLong(root, "x"), c.asLong) << c.what;
        EXPECT_EQ(ValueGetter::getInt(root, "x"), c.asInt) << c.what;
        EXPECT_EQ(ValueGetter::getString(root, "x"), c.asString) << c.what;
    }
    Value root = emptyMap();
    ValueSetter::set(root, "f", 1.5f);
    EXPECT_EQ(ValueGetter::getFloat(root, "f"), 1.5f);
    ValueSetter::set(root, "d", 0.1);
    // Doubles are stored as text with 16 decimals, so 0.1 becomes "0.1000000000000000", which
    // parses back to the same double. Fewer decimals could break exact equality for other values.
    EXPECT_EQ(ValueGetter::getDouble(root, "d"), 0.1);
    ValueSetter::set(root, "b", true);
    EXPECT_TRUE(ValueGetter::getBool(root, "b"));
}

TEST(QuorlValueSetter, LongsKeepTheirFullRange) {
    Value root = emptyMap();
    // These values lie outside the 32-bit int range, so a detour through int on either side would
    // change them.
    for (long v : {LONG_MAX, LONG_MIN, 12345678901L, -9876543210L}) {
        ValueSetter::set(root, "n", v);
        EXPECT_EQ(ValueGetter::getLong(root, "n"), v);
    }
    // A text beyond the range saturates instead of overflowing.
    ValueSetter::set(root, "n", "99999999999999999999999");
    EXPECT_EQ(ValueGetter::getLong(root, "n"), LONG_MAX);
    ValueSetter::set(root, "n", "-99999999999999999999999");
    EXPECT_EQ(ValueGetter::getLong(root, "n"), LONG_MIN);
}

TEST(QuorlValueSetter, EmptySegmentsBecomeEmptyKeys) {
    LogCapture log;
    Value root = emptyMap();
    // "a//b" splits into "a", "" and "b", which makes a map under the empty key; "c/" ends in an
    // empty segment, so 3 is stored under "" inside "c".
    ValueSetter::set(root, "a//b", 1);
    ValueSetter::set(root, "", 2);
    ValueSetter::set(root, "c/", 3);
    const Value expected(ValueMap{{"a", Value(ValueMap{{"", Value(ValueMap{{"b", Value(1)}})}})},
                                  {"", Value(2)},
                                  {"c", Value(ValueMap{{"", Value(3)}})}});
    EXPECT_EQ(root, expected) << root.getDescription();
    EXPECT_TRUE(log.lines().empty()) << "setting never checks for empty segments";
}

TEST(QuorlValueSetter, ReplacesWhateverWasThere) {
    Value root = sampleTree();
    ValueSetter::set(root, "me", 1);
    EXPECT_EQ(root, Value(ValueMap{{"me", Value(1)}}));
}

TEST(QuorlValueSetter, StoresAValueTakenFromTheSameTree) {
    Value root = sampleTree();
    // The stored value lives below the entry it replaces.
    ValueSetter::set(root, "me", ValueGetter::get(root, "me/friends"));
    EXPECT_EQ(ValueGetter::get(root, "me"), Value(ValueMap{{"data", Value(ValueVector{Value(1), Value(2)})}}));
    // Here the source contains the target. With "me" holding {data: [1, 2]}, the result is {data:
    // {data: [1, 2]}}, so the vector sits one level deeper.
    ValueSetter::set(root, "me/data", ValueGetter::get(root, "me"));
    EXPECT_EQ(ValueGetter::get(root, "me/data/data").asValueVector().size(), 2u);
}

TEST(QuorlValueSetter, RefusesWhatCannotHoldTheValue) {
    {
        LogCapture log;
        Value root(5);
        ValueSetter::set(root, "a", 1);
        EXPECT_EQ(root, Value(5));
        EXPECT_EQ(log.assertions(), Strings{"Fix me - data must be a MAP"});
    }
    {
        LogCapture log;
        Value root = sampleTree();
        const Value before = root;
        ValueSetter::set(root, "me/age/years", 1);
        ValueSetter::set(root, "me/friends/data/0", 1);
        EXPECT_EQ(root, before);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments. The first path is stopped by an int, the second by a vector.
        EXPECT_EQ(log.assertions(), (Strings{"Fix me", "Fix me"}));
    }
}

TEST(QuorlValueSetter, ClearRemovesOnlyWhatIsThere) {
    struct Case {
        std::string path;
        Strings remainingUnderMe;  // keys left in "me"; empty when "me" went
        bool meRemains;
    };
    const Case cases[] = {
        {"a/b", {"age", "friends", "id", "name"}, true},
        {"x", {"age", "friends", "id", "name"}, true},
        {"me/missing/deeper", {"age", "friends", "id", "name"}, true},
        {"me/name", {"age", "friends", "id"}, true},
        {"me/friends", {"age", "id", "name"}, true},
        {"me", {}, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Value root = sampleTree();
        ValueSetter::clear(root, c.path);
        // This must be an ASSERT: the lookup of "me" further down would throw if the entry were
        // unexpectedly gone.
        ASSERT_EQ(root.asValueMap().count("me") == 1, c.meRemains) << c.path;
        EXPECT_EQ(root.asValueMap().size(), c.meRemains ? 1u : 0u) << "no level is created: " << c.path;
        Strings keys;
        if (c.meRemains)
            for (const auto& [key, value] : root.asValueMap().at("me").asValueMap()) keys.push_back(key);
        // The keys arrive in the map's iteration order, so they are sorted to match the
        // alphabetical lists in the cases.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.remainingUnderMe) << c.path;
        EXPECT_TRUE(log.lines().empty()) << c.path;
    }
}

TEST(QuorlValueSetter, ClearThroughANonMapAssertsAndChangesNothing) {
    LogCapture log;
    Value root = sampleTree();
    const Value before = root;
    ValueSetter::clear(root, "me/age/x");  // the parent is an int: nothing to erase
    EXPECT_TRUE(log.lines().empty());
    // clear looks up the parent path "me/age/x" through the getter, which asks the int 31 for "x"
    // and asserts. One segment shorter, the parent is the int itself and its lookup succeeds.
    ValueSetter::clear(root, "me/age/x/y");  // the parent's path runs through the int
    EXPECT_EQ(root, before);
    EXPECT_EQ(log.assertions(), Strings{"Fix me x"});

    Value scalar(3);
    ValueSetter::clear(scalar, "a");  // the root is the parent: no lookup, no assertion
    EXPECT_EQ(scalar, Value(3));
    EXPECT_EQ(log.assertions().size(), 1u);
}

TEST(QuorlValueSetter, ClearWithEmptySegments) {
    LogCapture log;
    Value root = emptyMap();
    ValueSetter::set(root, "", 1);
    ValueSetter::set(root, "a//b", 2);
    // The parent's segments "a" and "" give one assertion, then "b" is erased from the inner map.
    ValueSetter::clear(root, "a//b");  // parent "a/" goes through the getter
    EXPECT_EQ(log.assertions(), Strings{"Fix me - empty key is not allowed"});
    ValueSetter::clear(root, "");
    // Clearing does not prune: the map that held "b" stays behind empty, and so does "a" above it.
    EXPECT_EQ(root, Value(ValueMap{{"a", Value(ValueMap{{"", Value(ValueMap())}})}})) << root.getDescription();
}

TEST(QuorlValueGetter, NonConstNullStaysNull) {
    LogCapture log;
    Value root = sampleTree();
    // The missing parent "nothing" resolves to NonConstNull, so clear must leave that object
    // alone. If it were turned into a map or filled, later failed lookups would return its
    // content.
    ValueSetter::clear(root, "nothing/here");
    ValueSetter::clear(root, "me/age/x");
    // A missing level must be created in the tree itself, not written into the shared null that a
    // lookup of "nothing" would return.
    ValueSetter::set(root, "nothing/x", 1);
    EXPECT_TRUE(ValueGetter::NonConstNull.isNull());
}
