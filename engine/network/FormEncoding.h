#pragma once
// Form-body helpers: percent-encoding of field values, so that a value never
// adds or splits a field of an "application/x-www-form-urlencoded" body.
#include <string>
#include <string_view>

namespace engine {

// Letters, digits and "-", "_", ".", "~" stay as they are; every other byte
// (spaces, "&", "=", "%", "+", bytes of non-ASCII letters) becomes "%XX".
std::string formEncode(std::string_view value);

// Appends "key=" and the encoded value, preceded by "&" unless body is empty.
void appendFormField(std::string& body, std::string_view key, std::string_view value);

}  // namespace engine
