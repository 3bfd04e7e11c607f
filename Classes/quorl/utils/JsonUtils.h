#pragma once
// JSON text to dynamic values (through rapidjson) and back (by our own writer).
#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/base/Value.h"

namespace quorl {
namespace utils {

class JsonUtils {
public:
    // Parses a text whose root is an object or an array. On failure gives
    // null; *ok, when given, tells which.
    static engine::Value parse(const std::string& text, bool* ok = nullptr);
    // As above; an object root replaces the map's whole content, any other
    // outcome leaves the map as it was. Returns the success flag.
    static bool parse(const std::string& text, engine::ValueMap& map);
    // Builds the dynamic value of a parsed object or array. One nested deeper
    // than kMaxDepth raises an assertion and gives an incomplete value.
    static engine::Value json2Value(const rapidjson::Value& value);

    // Compact JSON text. The dynamic-value form expects a container.
    static std::string toJsonString(const engine::Value& value);
    static std::string toJsonString(const engine::ValueVector& vector);
    static std::string toJsonString(const engine::ValueMap& map);

    // Texts nested deeper than this are refused, so hostile input cannot
    // exhaust the stack when the tree is built, copied, written or freed.
    static constexpr int kMaxDepth = 512;

    JsonUtils() = delete;
};

// rapidjson event handler that builds a dynamic value: objects become
// string-keyed maps, arrays vectors; nulls are left out; integers outside
// the signed 32-bit range are kept as their decimal text.
class JsonValueConverter {
public:
    using Ch = char;
    using SizeType = rapidjson::SizeType;

    struct StackItem {
        explicit StackItem(bool isObject);
        engine::Value container;
        std::string pendingName;
        int eventCount = 0;  // even: a name comes next; odd: a value
    };

    JsonValueConverter();

    bool Null();
    bool Bool(bool b);
    bool Int(int i);
    bool Uint(unsigned u);
    bool Int64(std::int64_t i);
    bool Uint64(std::uint64_t u);
    bool Double(double d);
    bool String(const Ch* str, SizeType length, bool copy);
    bool Key(const Ch* str, SizeType length, bool copy);  // member names, as String
    // Both refuse (return false) past JsonUtils::kMaxDepth open containers.
    bool StartObject();
    bool EndObject(SizeType memberCount);
    bool StartArray();
    bool EndArray(SizeType elementCount);

    // True once exactly one root container has been opened (and is kept).
    bool hasRoot() const { return _stack.size() == 1; }
    // The finished root container.
    const engine::Value& getValue() const;
    // Hands the root over without copying it.
    engine::Value takeValue();

private:
    void add(engine::Value&& value);
    bool end(bool isObject);

    std::vector<StackItem> _stack;
};

// Writes a dynamic value as compact JSON: no white space, map entries in the
// map's own order, floats with 7 and doubles with 16 digits after the point.
class ValueJsonStringVisitor {
public:
    static std::string visit(const engine::Value& value);
    static std::string visit(const engine::ValueVector& vector);
    static std::string visitMap(const engine::ValueMap& map);
    static std::string visitMap(const engine::ValueMapIntKey& map);

private:
    static void write(std::string& out, const engine::Value& value);
    static void writeVector(std::string& out, const engine::ValueVector& vector);
    static void writeMap(std::string& out, const engine::ValueMap& map);
    static void writeMap(std::string& out, const engine::ValueMapIntKey& map);
    static void writeString(std::string& out, const std::string& text);
};

}  // namespace utils
}  // namespace quorl
