/*
 * Pins down how JSON text becomes a tree of engine values and how such a tree is written back.
 * Text goes through the parser, a rapidjson document through json2Value, and single reader events
 * straight into the converter, whose stack of open containers must end with exactly one entry. The
 * trip is not lossless: null members and elements vanish, integers beyond 32 bits turn into
 * strings, and floating-point numbers are written with a fixed number of decimals. Log captures
 * separate failures told by a flag from misuse told by an assertion.
 */
#include "Classes/quorl/utils/JsonUtils.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Classes/quorl/utils/ValueUtils.h"
#include "engine/testing/LogCapture.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueVector;
using quorl::utils::JsonUtils;
using quorl::utils::JsonValueConverter;
using quorl::utils::ValueGetter;
using quorl::utils::ValueJsonStringVisitor;
using engine::LogCapture;
using Strings = std::vector<std::string>;

namespace {

// A failed parse is recorded with its text but does not end the test, so callers then go on with a
// null value.
Value parseOk(const std::string& text) {
    bool ok = false;
    Value v = JsonUtils::parse(text, &ok);
    EXPECT_TRUE(ok) << text;
    return v;
}

// Builds balanced arrays around the inner text: a depth of 2 with "7" gives "[[7]]".
std::string nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

}  // namespace

TEST(QuorlJsonParse, RefusesWhatIsNotOneObjectOrArray) {
    // The entries built with an explicit length carry a zero byte inside the text. Without the
    // length the string would end at that byte, and "{}" followed by a zero would be tested as a
    // plain, valid "{}".
    const std::string cases[] = {
        "", "   ", " \n\t ", "5", "-1.5", "\"text\"", "true", "null",
        "{}{}", "{\"a\":1} {\"b\":2}", "[] x", "{} ,",
        "[1,]", "{\"a\":1,}", "{\"a\"}", "{'a':1}", "[1 2]", "{\"a\" 1}", "[", "]", "{\"a\":[}", "[\"open]",
        "[01]", "[1.]", "[.5]", "[+1]", "[NaN]", "[Infinity]", "[1e400]", "[\"\\x\"]", "[\"\\ud800\"]",
        "{1:2}", "[\"a\"\"b\"]",
        std::string("{}\0", 3), std::string("[\0]", 3), std::string("{\"a\":1}\0{\"b\":2}", 15),
        std::string("[\"a\0b\"]", 7),
        "\xEF\xBB\xBF{}", "\xEF\xBB\xBF[1]",  // a byte-order mark is no white space
    };
    for (const std::string& text : cases) {
        LogCapture log;
        // Starts as true so that a parse which leaves the flag untouched on failure is noticed.
        bool ok = true;
        const Value v = JsonUtils::parse(text, &ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(v.isNull()) << text;
        EXPECT_TRUE(log.lines().empty()) << "failures are reported only by the flag: " << text;
    }
}

// One number beyond the double range no longer drops the whole answer: it
// reads as infinity, and the writer writes it as null, which reads as nothing.
TEST(QuorlJsonParse, ANumberBeyondTheDoubleRangeKeepsTheRestAndWritesAsNull) {
    bool ok = false;
    // 1.8e308 lies just above the largest double, about 1.797e308, but its exponent is still
    // within range. That is why it is read as infinity while 1e400 is refused in the test above.
    const Value v = JsonUtils::parse(R"({"id":"7","score":1.8e308,"list":[1,-1.8e308,2]})", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(v.getType(), Value::Type::MAP);
    const ValueMap& m = v.asValueMap();
    EXPECT_EQ(m.at("id").asString(), "7");
    EXPECT_TRUE(std::isinf(m.at("score").asDouble()));
    const std::string text = JsonUtils::toJsonString(v);
    EXPECT_NE(text.find("\"score\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("[1,null,2]"), std::string::npos) << text;
    const Value back = JsonUtils::parse(text, &ok);
    ASSERT_TRUE(ok) << text;
    // Null never enters the parsed tree, so the name is gone and the list of three comes back with
    // two elements.
    EXPECT_EQ(back.asValueMap().count("score"), 0u);
    EXPECT_EQ(back.asValueMap().at("list").asValueVector().size(), 2u);
    EXPECT_EQ(back.asValueMap().at("id").asString(), "7");
}

TEST(QuorlJsonParse, AcceptsRootsSurroundedByWhiteSpace) {
    EXPECT_EQ(parseOk(" {\"a\":1} \n"), Value(ValueMap{{"a", Value(1)}}));
    EXPECT_EQ(parseOk("\t[ ]\r\n"), Value(ValueVector{}));
    EXPECT_EQ(parseOk("{}"), Value(ValueMap{}));
    // the flag is optional
    EXPECT_EQ(JsonUtils::parse("[true]"), Value(ValueVector{Value(true)}));
    EXPECT_TRUE(JsonUtils::parse("nope").isNull());
}

TEST(QuorlJsonParse, NullsAreLeftOutWithTheirNames) {
    LogCapture log;
    EXPECT_EQ(parseOk(R"({"a":null,"b":1,"c":"x","d":null})"), Value(ValueMap{{"b", Value(1)}, {"c", Value("x")}}));
    // Leaving out a null moves the later elements forward: 2 stood at index 2 and is now at index
    // 1. Positions in the text and in the tree need not agree.
    EXPECT_EQ(parseOk("[1,null,2]"), Value(ValueVector{Value(1), Value(2)}));
    EXPECT_EQ(parseOk("[null]"), Value(ValueVector{}));
    EXPECT_EQ(parseOk(R"({"a":{"b":null},"c":[null,{"d":null,"e":false}]})"),
              Value(ValueMap{{"a", Value(ValueMap{})},
                             {"c", Value(ValueVector{Value(ValueMap{{"e", Value(false)}})})}}));
    EXPECT_TRUE(log.lines().empty());
}

TEST(QuorlJsonParse, IntegersBeyondThirtyTwoBitsStayExactAsText) {
    struct Case {
        const char* text;
        Value value;
    };
    // A whole number becomes an int while it fits 32 signed bits, from -2147483648 to 2147483647,
    // and one step further on either side it becomes a string of its digits. A fraction or an
    // exponent makes a double even if the value is whole, as in 2.0 and 1e2.
    const Case cases[] = {
        {"-5", Value(-5)},
        {"0", Value(0)},
        {"2147483647", Value(INT_MAX)},
        {"2147483648", Value("2147483648")},
        {"-2147483648", Value(INT_MIN)},
        {"-2147483649", Value("-2147483649")},
        {"4294967295", Value("4294967295")},
        {"4294967296", Value("4294967296")},
        {"12345678901", Value("12345678901")},
        {"-12345678901", Value("-12345678901")},
        {"9223372036854775807", Value("9223372036854775807")},
        {"-9223372036854775808", Value("-9223372036854775808")},
        {"18446744073709551615", Value("18446744073709551615")},
        {"2.5", Value(2.5)},
        {"-0.5", Value(-0.5)},
        {"1e2", Value(100.0)},
        {"1E-2", Value(0.01)},
        {"2.0", Value(2.0)},
    };
    for (const Case& c : cases) {
        const Value parsed = parseOk(std::string("[") + c.text + "]");
        ASSERT_EQ(parsed.asValueVector().size(), 1u) << c.text;
        EXPECT_EQ(parsed.asValueVector()[0], c.value) << c.text << " -> " << parsed.getDescription();
    }
    // The path getter reads the long ones back.
    const Value root = parseOk(R"({"id":12345678901,"small":42,"neg":-2147483649})");
    // The same getter serves both stored forms, so its callers need not know whether an id was
    // small enough to be an int.
    EXPECT_EQ(ValueGetter::getLong(root, "id"), 12345678901L);
    EXPECT_EQ(ValueGetter::getLong(root, "small"), 42L);
    EXPECT_EQ(ValueGetter::getLong(root, "neg"), -2147483649L);
}

TEST(QuorlJsonParse, NumbersAtTheEdgesOfTheDoubleRange) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The switch from text to double comes at the end of the unsigned 64-bit range:
    // 18446744073709551615 is kept as text in the test above, and 18446744073709551616, one more,
    // is a double here.
    const Case cases[] = {
        // more than 19 digits: a double (rapidjson's own exact mode read this as -1.7e-18)
        {"-184467440737095516155", true, -184467440737095516155.0},
        {"18446744073709551616", true, 18446744073709551616.0},
        {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"0.0000001e-330", true, 0.0},
        {"4.9e-324", true, 4.9e-324},
        {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        // beyond the largest double: infinity, as the default reader reads it,
        // unless the exponent alone is beyond its range
        {"1.8e308", true, HUGE_VAL},
        {"-1.8e308", true, -HUGE_VAL},
        {"100000000000000000000e300", true, HUGE_VAL},
        {"17976931348623159e292", true, HUGE_VAL},
        {"-1e309", false, 0},
        {"0.1e400", false, 0},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Value v = JsonUtils::parse(std::string("[") + c.text + "]", &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Refused rows have no element to inspect, and a row that failed unexpectedly must not be
        // indexed either.
        if (!c.ok || !ok) continue;
        const Value& number = v.asValueVector().at(0);
        EXPECT_EQ(number.getType(), Value::Type::DOUBLE) << c.text;
        EXPECT_EQ(number.asDouble(), c.value) << c.text;
        // Zero and negative zero compare equal, so only the sign bit can show that -1e-400 keeps
        // its minus.
        EXPECT_EQ(std::signbit(number.asDouble()), std::signbit(c.value)) << c.text;
    }
}

TEST(QuorlJsonParse, DecimalsAreReadCorrectlyRounded) {
    // Long decimal expansions must land on the nearest double.
    EXPECT_EQ(parseOk("[0.1000000000000000055511151231257827]").asValueVector()[0], Value(0.1));
    EXPECT_EQ(parseOk("[2.2250738585072014e-308]").asValueVector()[0], Value(DBL_MIN));
    EXPECT_EQ(parseOk("[1.7976931348623157e308]").asValueVector()[0], Value(DBL_MAX));
    // This is 2 to the power 53 plus 1, the first whole number a double cannot hold. As an integer
    // it stays exact text, and with ".0" it lies halfway between two doubles and rounds to the
    // even one, 9007199254740992.
    EXPECT_EQ(parseOk("[9007199254740993]").asValueVector()[0], Value("9007199254740993"));
    EXPECT_EQ(parseOk("[9007199254740993.0]").asValueVector()[0], Value(9007199254740992.0));
}

TEST(QuorlJsonParse, DuplicateNamesKeepTheLaterValue) {
    EXPECT_EQ(parseOk(R"({"a":1,"b":0,"a":2})"), Value(ValueMap{{"a", Value(2)}, {"b", Value(0)}}));
    // The later value takes the place of the earlier one whatever their types, and nothing is
    // merged. A later null counts as absent and therefore does not erase the earlier value.
    EXPECT_EQ(parseOk(R"({"a":{"x":1},"a":[2]})"), Value(ValueMap{{"a", Value(ValueVector{Value(2)})}}));
    EXPECT_EQ(parseOk(R"({"a":1,"a":null})"), Value(ValueMap{{"a", Value(1)}})) << "a null member is left out";
}

TEST(QuorlJsonParse, StringsAreDecodedToUtf8) {
    const Value v = parseOk(R"(["\u00e9","\ud83d\ude00","a\"b\\c\/d","\n\t\r\b\f","x\u0000y","caf\u00c3"])");
    const Strings expected = {"\xC3\xA9", "\xF0\x9F\x98\x80", "a\"b\\c/d", "\n\t\r\b\f", std::string("x\0y", 3),
                              "caf\xC3\x83"};
    ASSERT_EQ(v.asValueVector().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v.asValueVector()[i].asString(), expected[i]) << i;
    // Names may hold anything a string may.
    EXPECT_EQ(parseOk(std::string("{\"k\\u0000\\\"\":1}")), Value(ValueMap{{std::string("k\0\"", 3), Value(1)}}));
}

TEST(QuorlJsonParse, IntoAMapReplacesOnlyForAnObjectRoot) {
    ValueMap map{{"old", Value(1)}};
    const ValueMap before = map;
    // The result tells whether the text was valid JSON, not whether the map was filled. An array
    // root returns true and leaves the old content, so a caller cannot take true as proof of new
    // data.
    EXPECT_TRUE(JsonUtils::parse("[1,2]", map));
    EXPECT_EQ(map, before);
    EXPECT_FALSE(JsonUtils::parse("{\"a\":", map));
    EXPECT_EQ(map, before);
    EXPECT_FALSE(JsonUtils::parse("", map));
    EXPECT_EQ(map, before);
    EXPECT_TRUE(JsonUtils::parse(R"({"new":"x"})", map));
    EXPECT_EQ(map, (ValueMap{{"new", Value("x")}})) << "the previous content is dropped";
    EXPECT_TRUE(JsonUtils::parse("{}", map));
    EXPECT_TRUE(map.empty());
}

TEST(QuorlJsonParse, NestingIsBoundedAndNeverExhaustsTheStack) {
    const int limit = JsonUtils::kMaxDepth;
    bool ok = false;
    // Only containers count towards the limit: the 7 sits inside the last permitted array without
    // being a level itself.
    Value deepest = JsonUtils::parse(nested(limit, "7"), &ok);
    EXPECT_TRUE(ok);
    const Value* v = &deepest;
    // Starts at 1 because the root is already the outermost array. After limit - 1 steps the
    // pointer stands on the innermost one, which holds the number.
    for (int i = 1; i < limit; ++i) v = &v->asValueVector().at(0);
    EXPECT_EQ(v->asValueVector().at(0), Value(7));

    JsonUtils::parse(nested(limit + 1), &ok);
    EXPECT_FALSE(ok);
    // Far deeper input must come back as an ordinary failure. A parser that recursed once per
    // bracket before checking the depth could run out of stack here.
    JsonUtils::parse(nested(200000), &ok);
    EXPECT_FALSE(ok);
    JsonUtils::parse(std::string(1000000, '['), &ok);
    EXPECT_FALSE(ok);
    // Objects must be bounded as well as arrays, since each "{" opens a level just as "[" does.
    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"a\":";
    JsonUtils::parse(objects, &ok);
    EXPECT_FALSE(ok);

    // Brackets inside strings are text, not nesting.
    const std::string brackets(100000, '[');
    // The second string begins with an escaped quote. Taking that quote for the closing one would
    // turn the braces after it into structure.
    EXPECT_EQ(parseOk("[\"" + brackets + "\",\"\\\"{{{{\"]").asValueVector().at(0).asString(), brackets);
}

TEST(QuorlJsonParse, Json2ValueWalksARapidjsonDocument) {
    rapidjson::Document document;
    document.Parse(R"({"me":{"id":"10","scores":[3,4.5,true,null],"big":8589934592}})");
    ASSERT_FALSE(document.HasParseError());
    const Value v = JsonUtils::json2Value(document);
    // An already parsed document follows the same rules as text: the null score is dropped, and
    // 8589934592, which is 2 to the power 33, becomes a string.
    EXPECT_EQ(v, Value(ValueMap{{"me", Value(ValueMap{{"id", Value("10")},
                                                      {"scores", Value(ValueVector{Value(3), Value(4.5), Value(true)})},
                                                      {"big", Value("8589934592")}})}}));
    // The walk may start at any container inside a document, not just at its root.
    EXPECT_EQ(JsonUtils::json2Value(document["me"]["scores"]), Value(ValueVector{Value(3), Value(4.5), Value(true)}));
}

TEST(QuorlJsonParse, Json2ValueStopsAtTheDepthLimit) {
    LogCapture log;
    rapidjson::Document document;
    // The iterative flag keeps rapidjson from recursing over the nested arrays, so the depth limit
    // met here is the one in json2Value.
    document.Parse<rapidjson::kParseIterativeFlag>(nested(JsonUtils::kMaxDepth + 50).c_str());
    ASSERT_FALSE(document.HasParseError());
    JsonUtils::json2Value(document);
    // The walk gives up with the permitted number of containers still open, and the converter
    // reports that number where it expects a single finished one.
    EXPECT_EQ(log.assertions(), Strings{"Must be 1 - got " + std::to_string(JsonUtils::kMaxDepth)});
}

TEST(QuorlJsonConverter, AssertsOnEventsADocumentNeverSends) {
    {
        LogCapture log;
        JsonValueConverter converter;
        EXPECT_TRUE(converter.getValue().isNull());
        EXPECT_EQ(log.assertions(), Strings{"Must be 1 - got 0"});
        // An assertion leaves two log lines: the message, then the place it came from.
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_NE(log.lines()[1].find(" function:getValue line:"), std::string::npos) << log.lines()[1];
    }
    {
        LogCapture log;
        JsonValueConverter converter;
        converter.StartArray();
        converter.StartObject();
        // The object was started but never ended, and it does not show up in the array: a
        // container joins its parent only when it is closed.
        EXPECT_EQ(converter.getValue(), Value(ValueVector{}));  // the bottom entry
        EXPECT_EQ(log.assertions(), Strings{"Must be 1 - got 2"});
    }
    {
        LogCapture log;
        JsonValueConverter converter;
        converter.StartObject();
        converter.Int(1);  // a name that is no string: its text is used
        converter.Int(2);
        converter.EndObject(1);
        EXPECT_EQ(converter.getValue(), Value(ValueMap{{"1", Value(2)}}));
        EXPECT_EQ(log.assertions(), Strings{"Key must be a string"});
    }
    {
        LogCapture log;
        JsonValueConverter converter;
        converter.StartArray();
        converter.Bool(true);
        // Ending an object while an array is open is reported and otherwise ignored. The array and
        // its element stay, and the value can still be fetched without a second assertion.
        converter.EndObject(0);
        EXPECT_EQ(converter.getValue(), Value(ValueVector{Value(true)}));
        EXPECT_EQ(log.assertions(), Strings{"Something wrong here"});
    }
    {
        LogCapture log;
        JsonValueConverter converter;
        converter.EndArray(0);  // nothing open
        converter.Int(3);       // nothing to hold it
        // The two misplaced events leave a single report between them, and neither ends the test
        // by touching an empty stack.
        EXPECT_EQ(log.assertions(), Strings{"Something wrong here"});
    }
}

TEST(QuorlJsonConverter, NumberEventsOfEveryWidth) {
    JsonValueConverter converter;
    // Values need an open container to go into, so the numbers are collected in an array.
    converter.StartArray();
    converter.Uint(2147483647u);
    converter.Uint(2147483648u);
    converter.Int64(-5);
    // Widened before the subtraction, because INT_MIN - 1 would overflow an int.
    converter.Int64(static_cast<std::int64_t>(INT_MIN) - 1);
    converter.Uint64(7);
    converter.Uint64(std::numeric_limits<std::uint64_t>::max());
    converter.Double(0.5);
    // The given length decides, not the terminating zero: one character of "ab" is stored as "a".
    converter.String("ab", 1, true);
    converter.EndArray(8);
    EXPECT_EQ(converter.getValue(),
              Value(ValueVector{Value(INT_MAX), Value("2147483648"), Value(-5), Value("-2147483649"), Value(7),
                                Value("18446744073709551615"), Value(0.5), Value("a")}));
}

TEST(QuorlJsonWrite, CompactWithExactNumberForms) {
    struct Case {
        Value value;
        const char* text;
    };
    // A float gets 7 decimals and a double 16, always in plain notation without an exponent. So
    // 1e20 is written out in full, while 1e-20 is too small for 16 decimals and becomes zero.
    // Integer keys are written as quoted names, since JSON has no other kind, and an unsigned char
    // as a number, not as a character.
    const Case cases[] = {
        {Value(ValueVector{Value(1), Value(true), Value("a")}), "[1,true,\"a\"]"},
        {Value(ValueVector{}), "[]"},
        {Value(ValueMap{}), "{}"},
        {Value(ValueMapIntKey{}), "{}"},
        {Value(ValueMap{{"k", Value(ValueVector{Value(ValueMap{}), Value(ValueVector{})})}}), "{\"k\":[{},[]]}"},
        {Value(ValueMapIntKey{{-3, Value(false)}}), "{\"-3\":false}"},
        {Value(ValueVector{Value(), Value(static_cast<unsigned char>(200))}), "[null,200]"},
        {Value(ValueVector{Value(-3), Value(INT_MIN), Value(INT_MAX)}), "[-3,-2147483648,2147483647]"},
        {Value(ValueVector{Value(0.5f), Value(0.1f), Value(-2.0f)}), "[0.5000000,0.1000000,-2.0000000]"},
        {Value(ValueVector{Value(0.5), Value(0.25), Value(-0.1)}),
         "[0.5000000000000000,0.2500000000000000,-0.1000000000000000]"},
        {Value(ValueVector{Value(1e20), Value(1e-20)}), "[100000000000000000000.0000000000000000,0.0000000000000000]"},
        // JSON cannot spell these: null keeps the text readable
        {Value(ValueVector{Value(std::nan("")), Value(HUGE_VAL), Value(-HUGE_VALF)}), "[null,null,null]"},
    };
    LogCapture log;
    for (const Case& c : cases) EXPECT_EQ(ValueJsonStringVisitor::visit(c.value), c.text) << c.value.getDescription();
    EXPECT_TRUE(log.lines().empty());
}

TEST(QuorlJsonWrite, EscapesWhatJsonRequiresAndNothingElse) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a/b", R"("a/b")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {"\x01\x1f", R"("\u0001\u001F")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
        {"\xff\xfe", "\"\xff\xfe\""},  // bytes are copied, valid UTF-8 or not
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        const std::string written = ValueJsonStringVisitor::visit(Value(ValueVector{Value(c.text)}));
        EXPECT_EQ(written, "[" + c.written + "]");
        // Keys take the same escapes, and both read back unchanged.
        const std::string asKey = ValueJsonStringVisitor::visitMap(ValueMap{{c.text, Value(c.text)}});
        EXPECT_EQ(asKey, "{" + c.written + ":" + c.written + "}");
        // The bytes ff fe are not valid UTF-8, so this also needs a parser that accepts string
        // bytes without validating them.
        EXPECT_EQ(parseOk(asKey), Value(ValueMap{{c.text, Value(c.text)}})) << asKey;
    }
}

TEST(QuorlJsonWrite, ToJsonStringWantsAContainer) {
    LogCapture log;
    EXPECT_EQ(JsonUtils::toJsonString(Value(ValueMap{{"a", Value(1)}})), "{\"a\":1}");
    EXPECT_EQ(JsonUtils::toJsonString(ValueMap{{"a", Value(1)}}), "{\"a\":1}");
    EXPECT_EQ(JsonUtils::toJsonString(ValueVector{Value("x")}), "[\"x\"]");
    EXPECT_EQ(JsonUtils::toJsonString(Value(ValueMapIntKey{{1, Value(2)}})), "{\"1\":2}");
    EXPECT_TRUE(log.lines().empty());

    EXPECT_EQ(JsonUtils::toJsonString(Value(5)), "5");  // written all the same
    EXPECT_EQ(JsonUtils::toJsonString(Value("s")), "\"s\"");
    EXPECT_EQ(JsonUtils::toJsonString(Value()), "null");
    // One report for each of the three plain values. The map with integer keys above counts as a
    // map and causes none.
    EXPECT_EQ(log.assertions(), Strings(3, "Only map and vector are valid"));
}

TEST(QuorlJsonWrite, WrittenTextParsesBackToTheSameTree) {
    // The source text has line breaks, spaces, an escaped slash and a null on purpose. All of them
    // are gone after the first parse or write, so the comparisons start from the parsed tree and
    // not from this text.
    const std::string text = R"({"data":[{"id":"10204","name":"Ana \"A\" Lima","installed":true,
        "score":{"value":1500,"ratio":0.75},"picture":{"data":{"url":"https://x.test/p?a=1&b=2",
        "is_silhouette":false}}},{"id":"98765432101","name":"Bo\u00f1o","location":null}],
        "paging":{"next":"https:\/\/x.test\/next","cursors":{"after":"QVFI"}},"summary":{"total_count":2}})";
    const Value first = parseOk(text);
    const std::string written = JsonUtils::toJsonString(first);
    // The first space or line break in the output must be the one before the quoted A in the first
    // name. Any white space written earlier, for example after a colon, would be found first.
    EXPECT_EQ(written.find_first_of(" \n"), written.find(" \\\"A")) << "no white space outside strings";
    EXPECT_EQ(parseOk(written), first);
    const Value again = parseOk(JsonUtils::toJsonString(parseOk(written)));
    EXPECT_EQ(again, first);
}

TEST(QuorlJsonWrite, SixteenDecimalsAreAFixedPointAfterOneRoundTrip) {
    // Text written once, read and written again, must not drift.
    const double values[] = {0.1, 0.5000000000000001, 0.9999999999999999, 0.7071067811865476, 1.0 / 3.0,
                             2.0 / 3.0, 123456.789, 1e300, 5e-324, -0.0, 0.6931471805599453, 0.5772156649015329};
    for (double d : values) {
        // The written texts are compared, not the doubles, since the first write may lose digits:
        // 5e-324 becomes 0.0000000000000000 and must then stay that way.
        const std::string once = ValueJsonStringVisitor::visit(Value(ValueVector{Value(d)}));
        const std::string twice = ValueJsonStringVisitor::visit(parseOk(once));
        EXPECT_EQ(twice, once) << d;
    }
}
