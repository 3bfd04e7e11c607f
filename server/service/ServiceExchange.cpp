/*
 * Turns query or form text into decoded fields on a request, and looks up fields, headers and
 * cookies there. addFields appends to params, which param and paramCount scan, so a repeated field
 * is kept and its first value wins. Header lookups share sameHeaderName, and cookieValues splits
 * what headerValues collects. An absent name gives an empty result or a zero count.
 */
#include "server/service/ServiceExchange.h"

namespace zk::server {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A malformed escape is kept as written.
std::string decode(const std::string& text, std::size_t begin, std::size_t end) {
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < end && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // The bound is the field's end, not the text's, so an escape cut short by '&' cannot
            // take digits from the next field. "%4a" gives 4 * 16 + 10 = 74, 'J'.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameHeaderName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Tells an absent field from an empty one, since param answers "" for both.
std::size_t ServiceRequest::paramCount(const std::string& key) const {
    std::size_t n = 0;
    for (const auto& p : params)
        if (p.first == key) ++n;
    return n;
}

std::string ServiceRequest::param(const std::string& key) const {
    for (const auto& p : params)
        if (p.first == key) return p.second;
    return {};
}

std::vector<std::string> ServiceRequest::headerValues(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& h : headers)
        if (sameHeaderName(h.first, name)) out.push_back(h.second);
    return out;
}

std::string ServiceRequest::header(const std::string& name) const {
    for (const auto& h : headers)
        if (sameHeaderName(h.first, name)) return h.second;
    return {};
}

std::vector<std::string> ServiceRequest::cookieValues(const std::string& name, std::size_t max) const {
    const std::string prefix = name + "=";
    std::vector<std::string> values;
    for (const std::string& header : headerValues("Cookie")) {
        std::size_t pos = 0;
        while (pos < header.size() && values.size() < max) {
            std::size_t end = header.find(';', pos);
            if (end == std::string::npos) end = header.size();
            std::size_t start = header.find_first_not_of(' ', pos);
            // The prefix holds the '=', so "id" does not match "idx=1". In "x=1; id=7" the second
            // pass has start 5 and end 9, leaving one character, "7". Values are not decoded.
            if (start != std::string::npos && start < end && header.compare(start, prefix.size(), prefix) == 0)
                values.push_back(header.substr(start + prefix.size(), end - start - prefix.size()));
            pos = end + 1;
        }
        if (values.size() >= max) break;
    }
    return values;
}

void ServiceRequest::addFields(const std::string& text) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('&', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) {
            std::size_t eq = text.find('=', pos);
            // An '=' beyond end belongs to a later field: in "a&b=1", "a" gets an empty value.
            // Splitting comes before decoding, so an escaped '&' or '=' stays inside its value.
            if (eq == std::string::npos || eq > end) eq = end;
            params.emplace_back(decode(text, pos, eq), eq < end ? decode(text, eq + 1, end) : std::string());
        }
        pos = end + 1;
    }
}

}  // namespace zk::server
