/*
 * Pins down how a Value converts to text, numbers and booleans, which code each type reports, and
 * how assignment behaves when source and target overlap. The tests share no state: each builds its
 * values in place and checks what the accessors return.
 */
#include "engine/base/Value.h"

#include <gtest/gtest.h>

#include <climits>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

TEST(Value, TextForms) {
    struct Case { Value value; const char* text; };
    // A float prints seven decimals and a double sixteen. Null and both kinds of container give
    // empty text.
    const Case cases[] = {
        {Value(), ""},
        {Value(42), "42"},
        {Value(-7), "-7"},
        {Value(static_cast<unsigned char>(200)), "200"},
        {Value(1.5f), "1.5000000"},
        {Value(0.1), "0.1000000000000000"},
        {Value(-2.25), "-2.2500000000000000"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value("text"), "text"},
        {Value(ValueVector{Value(1)}), ""},
        {Value(ValueMap{{"a", Value(1)}}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.asString(), c.text) << c.value.getDescription();
}

TEST(Value, TypeCodes) {
    // Compared as plain numbers, so renumbering the types fails here.
    EXPECT_EQ(Value().getTypeCode(), 0);
    EXPECT_EQ(Value(static_cast<unsigned char>(1)).getTypeCode(), 1);
    EXPECT_EQ(Value(1).getTypeCode(), 2);
    EXPECT_EQ(Value(1.0f).getTypeCode(), 3);
    EXPECT_EQ(Value(1.0).getTypeCode(), 4);
    EXPECT_EQ(Value(true).getTypeCode(), 5);
    EXPECT_EQ(Value("").getTypeCode(), 6);
    EXPECT_EQ(Value(ValueVector{}).getTypeCode(), 7);
    EXPECT_EQ(Value(ValueMap{}).getTypeCode(), 8);
    EXPECT_EQ(Value(engine::ValueMapIntKey{}).getTypeCode(), 9);
}

TEST(Value, NullAndStringConversions) {
    const Value null;
    EXPECT_EQ(null.asInt(), 0);
    EXPECT_EQ(null.asDouble(), 0.0);
    EXPECT_FALSE(null.asBool());
    EXPECT_EQ(Value("12abc").asInt(), 12);
    EXPECT_DOUBLE_EQ(Value("2.5").asDouble(), 2.5);
    EXPECT_FALSE(Value("false").asBool());
    EXPECT_FALSE(Value("0").asBool());
    EXPECT_TRUE(Value("yes").asBool());
    EXPECT_EQ(Value(3.9).asInt(), 3);
    // 12345678901 does not fit a 32-bit int; the result stops at the nearest limit and does not
    // wrap.
    EXPECT_EQ(Value("12345678901").asInt(), INT_MAX);
    EXPECT_EQ(Value("-12345678901").asInt(), INT_MIN);
}

TEST(Value, SelfNestedAssignmentIsSafe) {
    Value root(ValueMap{{"child", Value(ValueMap{{"leaf", Value(5)}})}});
    // Replacing root's map destroys the child being read, so the assignment has to secure the
    // source before it drops the old content.
    root = root.asValueMap().at("child");  // the source lives inside the target
    EXPECT_EQ(root.asValueMap().at("leaf").asInt(), 5);
    Value moved(ValueMap{{"child", Value(ValueVector{Value("x")})}});
    moved = std::move(moved.asValueMap().at("child"));
    EXPECT_EQ(moved.asValueVector().at(0).asString(), "x");
}
