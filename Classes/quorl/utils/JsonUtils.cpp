#include "Classes/quorl/utils/JsonUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <rapidjson/stream.h>
#include <rapidjson/reader.h>

#include "engine/base/Log.h"

namespace quorl {
namespace utils {

using engine::Value;

namespace {

// Hands the reader's events on to a handler (a value converter), reading
// every number from its own text: integers as rapidjson classes them (Int, Uint, Int64,
// Uint64, else a double), decimals correctly rounded. rapidjson 1.1.0's own
// exact mode misreads integers of more than 19 digits, and its default mode
// may miss by a few units in the last place, which would make a double
// written with 16 decimals drift each time it is read and written again.
template <class Target>
class ExactNumbers {
public:
    explicit ExactNumbers(Target& target) : _document(target) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(std::int64_t i) { return _document.Int64(i); }
    bool Uint64(std::uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool String(const char* str, rapidjson::SizeType length, bool copy) { return _document.String(str, length, copy); }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) { return _document.Key(str, length, copy); }
    bool StartObject() { return _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return _document.EndObject(count); }
    bool StartArray() { return _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return _document.EndArray(count); }

    // The text has passed the reader's number grammar.
    bool RawNumber(const char* str, rapidjson::SizeType length, bool /*copy*/) {
        const char* const end = str + length;
        if (std::find_if(str, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*str == '-') {
                std::int64_t i = 0;
                if (std::from_chars(str, end, i).ec == std::errc()) {
                    if (i >= INT_MIN) return _document.Int(static_cast<int>(i));
                    return _document.Int64(i);
                }
            } else {
                std::uint64_t u = 0;
                if (std::from_chars(str, end, u).ec == std::errc()) {
                    if (u <= UINT_MAX) return _document.Uint(static_cast<unsigned>(u));
                    return _document.Uint64(u);
                }
            }
            // beyond 64 bits: a double, as rapidjson reads it
        }
        double d = 0.0;
        const auto result = std::from_chars(str, end, d);
        if (result.ec == std::errc::result_out_of_range) {
            // Too small for a double reads as zero, too large as infinity.
            d = beyondRange(str, end);
        } else if (result.ec != std::errc() || result.ptr != end) {
            return false;
        }
        return _document.Double(d);
    }

    // A number out of the double range as it reads: a signed zero below
    // it, a signed infinity above.
    static double beyondRange(const char* str, const char* end) {
        const bool negative = *str == '-';
        if (isTiny(str, end)) return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }

    // For a number out of the double range: whether it lies below 1 in
    // magnitude (an underflow) rather than above (an overflow).
    static bool isTiny(const char* p, const char* end) {
        if (p < end && *p == '-') ++p;
        long magnitude = 0;  // decimal exponent of the leading digit, roughly
        bool seenDigit = false;
        bool afterPoint = false;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                afterPoint = true;
            } else if (!seenDigit && *p == '0') {
                if (afterPoint) --magnitude;
            } else {
                seenDigit = true;
                if (!afterPoint) ++magnitude;
            }
        }
        if (!seenDigit) return true;  // zero, however written
        long exponent = 0;
        if (p < end) {
            ++p;
            bool negative = false;
            if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
            for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000L);
            if (negative) exponent = -exponent;
        }
        return magnitude + exponent <= 0;
    }

    Target& _document;
};

// The iterative reader keeps its nesting on the heap, so no text can exhaust
// the stack while parsing; numbers arrive as text for ExactNumbers. The
// events build the dynamic value directly, with no document in between.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;

// Texts up to this size leave their working copy for the next parse.
constexpr std::size_t kKeptBufferBytes = 256 * 1024;

// The reader refuses a number whose exponent is above 308 plus its count of
// fraction digits ("1e309", "0.01e310"), whatever its value. Rewrites every
// number with a positive exponent above 300 as a spelling of the same value
// that the reader takes: the shortest form of a finite double, else a number
// just beyond the range that reads as the same infinity (or zero). "" when
// the text holds no such number.
std::string withNumbersInReach(const std::string& text) {
    std::string out;
    size_t copied = 0;  // text[0, copied) is in out already
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) continue;
        // A number token: -? (0 | [1-9] digits) (. digits)? ([eE] [+-]? digits)?
        // One that breaks the grammar is left for the reader to refuse.
        const size_t start = i;
        bool wellFormed = true;
        auto digits = [&] {
            const size_t from = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
            wellFormed = wellFormed && i > from;
        };
        if (text[i] == '-') ++i;
        const size_t integerStart = i;
        digits();
        if (i - integerStart > 1 && text[integerStart] == '0') wellFormed = false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            digits();
        }
        bool far = false;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            const bool negative = i < text.size() && text[i] == '-';
            if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
            const size_t exponentStart = i;
            digits();
            size_t significant = exponentStart;
            while (significant < i && text[significant] == '0') ++significant;
            const std::string exponent = text.substr(significant, i - significant);
            far = !negative && (exponent.size() > 3 || (!exponent.empty() && std::stoi(exponent) > 300));
        }
        const size_t end = i;
        i = end - 1;  // the loop steps past the token
        if (!far || !wellFormed) continue;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        double d = 0.0;
        const auto read = std::from_chars(first, last, d);
        if (read.ptr != last) continue;  // not a number after all: the reader says so
        char spelled[64];
        size_t length = 0;
        if (read.ec == std::errc::result_out_of_range) {
            const double beyond = ExactNumbers<JsonValueConverter>::beyondRange(first, last);
            const char* form = std::isinf(beyond) ? (beyond < 0 ? "-1.8e308" : "1.8e308") : (beyond < 0 ? "-0e0" : "0e0");
            length = std::strlen(form);
            std::memcpy(spelled, form, length);
        } else if (read.ec == std::errc()) {
            // Scientific, so it is still read as a double.
            const auto written = std::to_chars(spelled, spelled + sizeof spelled, d, std::chars_format::scientific);
            if (written.ec != std::errc()) continue;
            length = static_cast<size_t>(written.ptr - spelled);
        } else {
            continue;
        }
        out.append(text, copied, start - copied);
        out.append(spelled, length);
        copied = end;
    }
    if (copied == 0) return "";
    out.append(text, copied, std::string::npos);
    return out;
}

// One pass of the reader; tooBig tells a refused exponent from other faults.
bool parseOnce(const std::string& text, Value& out, bool& tooBig) {
    JsonValueConverter converter;
    ExactNumbers<JsonValueConverter> handler(converter);
    // Strings are unescaped in place, in a copy of the text kept for the
    // next parse on this thread (a fresh large block each time costs more
    // than the parse). The bytes are read as they stand: a byte-order mark
    // is no white space, so a text that starts with one fails like any
    // stray byte.
    thread_local std::string buffer;
    buffer.assign(text);
    rapidjson::InsituStringStream input(buffer.data());
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags | rapidjson::kParseInsituFlag>(input, handler);
    if (buffer.capacity() > kKeptBufferBytes) std::string().swap(buffer);
    tooBig = result.Code() == rapidjson::kParseErrorNumberTooBig;
    if (result.IsError()) return false;  // also: nested too deep
    if (!converter.hasRoot()) return false;  // a scalar root
    out = converter.takeValue();
    return true;
}

bool parseText(const std::string& text, Value& out) {
    // rapidjson takes a zero byte for the end of the text and would accept
    // whatever follows it; no JSON text holds one.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
    bool tooBig = false;
    if (parseOnce(text, out, tooBig)) return true;
    if (!tooBig) return false;
    // Numbers the reader cannot take are read as the rest are, once.
    const std::string inReach = withNumbersInReach(text);
    return !inReach.empty() && parseOnce(inReach, out, tooBig);
}

Value integerValue(long long value) {
    if (value >= INT_MIN && value <= INT_MAX) return Value(static_cast<int>(value));
    return Value(std::to_string(value));
}

Value unsignedValue(unsigned long long value) {
    if (value <= static_cast<unsigned long long>(INT_MAX)) return Value(static_cast<int>(value));
    return Value(std::to_string(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// JsonUtils

Value JsonUtils::parse(const std::string& text, bool* ok) {
    Value result;
    const bool success = parseText(text, result);
    if (ok) *ok = success;
    if (!success) return Value();
    return result;
}

bool JsonUtils::parse(const std::string& text, engine::ValueMap& map) {
    Value result;
    if (!parseText(text, result)) return false;
    if (result.getType() == Value::Type::MAP) map = std::move(result.asValueMap());
    return true;
}

Value JsonUtils::json2Value(const rapidjson::Value& value) {
    JsonValueConverter converter;
    value.Accept(converter);
    return converter.takeValue();
}

std::string JsonUtils::toJsonString(const Value& value) {
    const Value::Type type = value.getType();
    if (type != Value::Type::VECTOR && type != Value::Type::MAP && type != Value::Type::INT_KEY_MAP) {
        ZK_ASSERT(false, "Only map and vector are valid");
    }
    return ValueJsonStringVisitor::visit(value);
}

std::string JsonUtils::toJsonString(const engine::ValueVector& vector) { return ValueJsonStringVisitor::visit(vector); }

std::string JsonUtils::toJsonString(const engine::ValueMap& map) { return ValueJsonStringVisitor::visitMap(map); }

// ---------------------------------------------------------------------------
// JsonValueConverter

JsonValueConverter::StackItem::StackItem(bool isObject)
    : container(isObject ? Value(engine::ValueMap()) : Value(engine::ValueVector())) {}

JsonValueConverter::JsonValueConverter() { _stack.reserve(16); }

void JsonValueConverter::add(Value&& value) {
    if (_stack.empty()) return;  // a scalar with no container to hold it
    StackItem& top = _stack.back();
    if (top.container.getType() == Value::Type::MAP) {
        if (top.eventCount % 2 == 0) {
            ZK_ASSERT(value.getType() == Value::Type::STRING, "Key must be a string");
            top.pendingName = value.asString();
        } else {
            // A repeated name keeps the later value.
            top.container.asValueMap().insert_or_assign(std::move(top.pendingName), std::move(value));
        }
        ++top.eventCount;
    } else {
        top.container.asValueVector().push_back(std::move(value));
    }
}

bool JsonValueConverter::Null() {
    // Nothing is stored; in an object the member goes with its name.
    if (!_stack.empty() && _stack.back().container.getType() == Value::Type::MAP) ++_stack.back().eventCount;
    return true;
}

bool JsonValueConverter::Bool(bool b) {
    add(Value(b));
    return true;
}

bool JsonValueConverter::Int(int i) {
    add(Value(i));
    return true;
}

bool JsonValueConverter::Uint(unsigned u) {
    add(unsignedValue(u));
    return true;
}

bool JsonValueConverter::Int64(std::int64_t i) {
    add(integerValue(i));
    return true;
}

bool JsonValueConverter::Uint64(std::uint64_t u) {
    add(unsignedValue(u));
    return true;
}

bool JsonValueConverter::Double(double d) {
    add(Value(d));
    return true;
}

bool JsonValueConverter::String(const Ch* str, SizeType length, bool /*copy*/) {
    if (!_stack.empty()) {
        StackItem& top = _stack.back();
        if (top.container.getType() == Value::Type::MAP && top.eventCount % 2 == 0) {
            // A member name: kept aside without making a value of it.
            top.pendingName.assign(str, length);
            ++top.eventCount;
            return true;
        }
    }
    add(Value(std::string(str, length)));
    return true;
}

bool JsonValueConverter::Key(const Ch* str, SizeType length, bool copy) { return String(str, length, copy); }

bool JsonValueConverter::StartObject() {
    if (_stack.size() >= static_cast<std::size_t>(JsonUtils::kMaxDepth)) return false;
    _stack.emplace_back(true);
    return true;
}

bool JsonValueConverter::StartArray() {
    if (_stack.size() >= static_cast<std::size_t>(JsonUtils::kMaxDepth)) return false;
    _stack.emplace_back(false);
    return true;
}

bool JsonValueConverter::EndObject(SizeType /*memberCount*/) { return end(true); }

bool JsonValueConverter::EndArray(SizeType /*elementCount*/) { return end(false); }

bool JsonValueConverter::end(bool isObject) {
    if (_stack.empty()) {
        ZK_ASSERT(false, "Something wrong here");
        return true;
    }
    const bool topIsObject = _stack.back().container.getType() == Value::Type::MAP;
    ZK_ASSERT(topIsObject == isObject, "Something wrong here");
    if (_stack.size() == 1) return true;  // the root stays
    Value finished = std::move(_stack.back().container);
    _stack.pop_back();
    add(std::move(finished));
    return true;
}

const Value& JsonValueConverter::getValue() const {
    if (_stack.size() != 1) {
        const std::string message = "Must be 1 - got " + std::to_string(_stack.size());
        engine::assertFailed(message.c_str(), __FILE__, __func__, __LINE__);
        if (_stack.empty()) return Value::Null;
    }
    return _stack.front().container;
}

Value JsonValueConverter::takeValue() {
    getValue();  // checks the stack
    if (_stack.empty()) return Value();
    return std::move(_stack.front().container);
}

// ---------------------------------------------------------------------------
// ValueJsonStringVisitor

namespace {

void appendFixed(std::string& out, double value, int digits) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no spelling for NaN or infinity
        return;
    }
    char buf[400];  // the largest double has 309 integer digits
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    out.append(buf, res.ptr);
}

template <class Int>
void appendInteger(std::string& out, Int value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// 0: copied as is; 'u': \u00XX; anything else: the letter after the backslash.
struct EscapeTable {
    char code[256] = {};
    constexpr EscapeTable() {
        for (int c = 0; c < 0x20; ++c) code[c] = 'u';
        const char shortForms[][2] = {{'\b', 'b'}, {'\f', 'f'}, {'\n', 'n'}, {'\r', 'r'},
                                      {'\t', 't'}, {'"', '"'},  {'\\', '\\'}};
        for (const auto& form : shortForms) code[static_cast<unsigned char>(form[0])] = form[1];
    }
};
constexpr EscapeTable kEscapes;

}  // namespace

std::string ValueJsonStringVisitor::visit(const Value& value) {
    std::string out;
    write(out, value);
    return out;
}

std::string ValueJsonStringVisitor::visit(const engine::ValueVector& vector) {
    std::string out;
    writeVector(out, vector);
    return out;
}

std::string ValueJsonStringVisitor::visitMap(const engine::ValueMap& map) {
    std::string out;
    writeMap(out, map);
    return out;
}

std::string ValueJsonStringVisitor::visitMap(const engine::ValueMapIntKey& map) {
    std::string out;
    writeMap(out, map);
    return out;
}

void ValueJsonStringVisitor::write(std::string& out, const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE: out += "null"; return;
        case Value::Type::BYTE: appendInteger(out, static_cast<int>(value.asByte())); return;
        case Value::Type::INTEGER: appendInteger(out, value.asInt()); return;
        case Value::Type::FLOAT: appendFixed(out, static_cast<double>(value.asFloat()), 7); return;
        case Value::Type::DOUBLE: appendFixed(out, value.asDouble(), 16); return;
        case Value::Type::BOOLEAN: out += value.asBool() ? "true" : "false"; return;
        case Value::Type::STRING: writeString(out, value.asString()); return;
        case Value::Type::VECTOR: writeVector(out, value.asValueVector()); return;
        case Value::Type::MAP: writeMap(out, value.asValueMap()); return;
        case Value::Type::INT_KEY_MAP: writeMap(out, value.asIntKeyMap()); return;
    }
    ZK_ASSERT(false, "Invalid type!");
    out += "null";
}

void ValueJsonStringVisitor::writeVector(std::string& out, const engine::ValueVector& vector) {
    out += '[';
    bool first = true;
    for (const Value& element : vector) {
        if (!first) out += ',';
        first = false;
        write(out, element);
    }
    out += ']';
}

void ValueJsonStringVisitor::writeMap(std::string& out, const engine::ValueMap& map) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : map) {
        if (!first) out += ',';
        first = false;
        writeString(out, key);
        out += ':';
        write(out, element);
    }
    out += '}';
}

void ValueJsonStringVisitor::writeMap(std::string& out, const engine::ValueMapIntKey& map) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : map) {
        if (!first) out += ',';
        first = false;
        out += '"';
        appendInteger(out, key);
        out += '"';
        out += ':';
        write(out, element);
    }
    out += '}';
}

void ValueJsonStringVisitor::writeString(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '"';
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char code = kEscapes.code[static_cast<unsigned char>(data[i])];
        if (code == 0) continue;
        out.append(data + runStart, i - runStart);
        runStart = i + 1;
        out += '\\';
        if (code == 'u') {
            const unsigned char c = static_cast<unsigned char>(data[i]);
            out += "u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += code;
        }
    }
    out.append(data + runStart, size - runStart);
    out += '"';
}

}  // namespace utils
}  // namespace quorl
