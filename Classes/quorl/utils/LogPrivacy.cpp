/*
 * Turns dynamic values, JSON text and form bodies into log strings that keep the keys and put a
 * size or type in place of each value. JSON text is parsed, then takes the same recursive walk as
 * a ready value; form bodies have their own scan. The walk enters string-keyed maps only, so
 * vectors and integer-keyed maps show just a count.
 */
#include "Classes/quorl/utils/LogPrivacy.h"

#include "Classes/quorl/utils/JsonUtils.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace quorl::utils {

namespace {

std::string bytes(size_t n) { return "<" + std::to_string(n) + " bytes>"; }

// The length of a form-encoded value once decoded ("%40" is one byte).
size_t decodedLength(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        // An escape counts as one byte only when both hex digits are there: a%40b gives 3, while a
        // cut-off %4 counts as 2.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            i += 3;
        else
            ++i;
    }
    return n;
}

void describeInto(std::string& out, const engine::Value& value, int depth) {
    using engine::Value;
    // The root is depth 0, so whatever lies nine levels down, scalars included, is cut off here,
    // which bounds the recursion.
    if (depth > 8) {
        out += "<...>";
        return;
    }
    switch (value.getType()) {
        case Value::Type::MAP: {
            // Members in name order, so the same answer always logs alike.
            std::vector<const std::pair<const std::string, Value>*> members;
            for (const auto& member : value.asValueMap()) members.push_back(&member);
            std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
            out += "{";
            bool first = true;
            for (const auto* member : members) {
                if (!first) out += ",";
                first = false;
                out += member->first + ":";
                describeInto(out, member->second, depth + 1);
            }
            out += "}";
            return;
        }
        case Value::Type::INT_KEY_MAP:
            out += "{" + std::to_string(value.asIntKeyMap().size()) + " members}";
            return;
        case Value::Type::VECTOR:
            out += "[" + std::to_string(value.asValueVector().size()) + " elements]";
            return;
        case Value::Type::STRING: out += bytes(value.asString().size()); return;
        case Value::Type::NONE: out += "<null>"; return;
        case Value::Type::BOOLEAN: out += "<boolean>"; return;
        default: out += "<number>"; return;
    }
}

}  // namespace

std::string LogPrivacy::describe(const engine::Value& value) {
    std::string out;
    describeInto(out, value, 0);
    return out;
}

std::string LogPrivacy::describeJson(const std::string& text) {
    if (text.empty()) return "(empty)";
    bool ok = false;
    // Parsing drops null members and keeps integers outside the signed 32-bit range as text, so
    // 3000000000 shows as 10 bytes, not as a number.
    const engine::Value value = JsonUtils::parse(text, &ok);
    if (!ok) return "(not a JSON object or array, " + std::to_string(text.size()) + " bytes)";
    return describe(value);
}

std::string LogPrivacy::describeForm(const std::string& body) {
    std::string out;
    size_t start = 0;
    // An empty body or a trailing & still gives one empty piece, shown as 0 bytes; after the last
    // piece start is size + 1, which ends the loop.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!out.empty()) out += "&";
        // Without = the piece may be content rather than a key, so only its undecoded length
        // appears.
        if (eq == std::string::npos)
            out += bytes(pair.size());
        else
            out += pair.substr(0, eq) + "=" + bytes(decodedLength(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

}  // namespace quorl::utils
