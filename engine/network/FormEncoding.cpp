/*
 * Builds a form body field by field; values are percent-encoded, while keys go in exactly as
 * given.
 */
#include "engine/network/FormEncoding.h"

namespace engine {

namespace {
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}
}  // namespace

std::string formEncode(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // In the worst case each byte becomes three characters, so the loop needs no reallocation.
    out.reserve(value.size() * 3);
    for (char ch : value) {
        // Where char is signed, bytes above 127 would give a negative index into kHex.
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // For '&', 0x26, the two halves give "%26".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

void appendFormField(std::string& body, std::string_view key, std::string_view value) {
    if (!body.empty()) body.push_back('&');
    body.append(key);
    body.push_back('=');
    body.append(formEncode(value));
}

}  // namespace engine
