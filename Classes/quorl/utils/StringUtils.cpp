#include "Classes/quorl/utils/StringUtils.h"

#include <charconv>
#include <system_error>

namespace quorl {
namespace utils {

namespace {

template <class Container>
std::string joinAll(const Container& texts, const std::string& separator) {
    std::string out;
    bool first = true;
    for (const std::string& text : texts) {
        if (!first) out += separator;
        first = false;
        out += text;
    }
    return out;
}

// Fixed-point text with the given digits after the point, as printf's "%.*f"
// prints it (to_chars gives the same correctly rounded digits, faster).
std::string fixedPoint(double value, int digits) {
    char buf[400];  // the largest double has 309 integer digits
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
    if (res.ec != std::errc()) return std::string();
    return std::string(buf, res.ptr);
}

}  // namespace

std::vector<std::string> StringUtils::split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        // Searching for "" finds it everywhere and would never advance.
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type start = 0;
    std::string::size_type found;
    while ((found = text.find(separator, start)) != std::string::npos) {
        pieces.emplace_back(text, start, found - start);
        start = found + separator.size();
    }
    pieces.emplace_back(text, start);
    return pieces;
}

std::string StringUtils::join(const std::vector<std::string>& texts, const std::string& separator) {
    return joinAll(texts, separator);
}

std::string StringUtils::join(const std::list<std::string>& texts, const std::string& separator) {
    return joinAll(texts, separator);
}

std::string StringUtils::toString(int value) { return std::to_string(value); }

std::string StringUtils::toString(long value) { return std::to_string(value); }

std::string StringUtils::toString(float value) { return fixedPoint(static_cast<double>(value), 7); }

std::string StringUtils::toString(double value) { return fixedPoint(value, 16); }

std::string StringUtils::toString(bool value) { return value ? "1" : "0"; }

}  // namespace utils
}  // namespace quorl
