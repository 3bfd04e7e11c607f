#pragma once
// Reads XML property lists (as sprite sheets and particle files use) into
// dynamic values: dict -> map, array -> vector, string/data/date -> string,
// integer -> int, real -> double, true/false -> bool.
#include "engine/base/Types.h"
#include "engine/base/Value.h"

#include <memory>
#include <string>

namespace engine {

namespace PropertyList {

// Parses property-list text. On failure returns null and, when `error` is
// given, a message there.
Value parse(const std::string& xml, std::string* error = nullptr);
// Reads a file found along the search paths. The top-level dict as a map;
// empty (logged) when the file is missing or not a dict property list.
ValueMap readDictionary(const std::string& file);
// The same without a copy: the parse is shared with later reads of the same
// text and never changes (an empty map on failure).
std::shared_ptr<const ValueMap> readSharedDictionary(const std::string& file);

// "{x,y}" -> Vec2, "{w,h}" -> Size, "{{x,y},{w,h}}" -> Rect; zeros on bad text.
Vec2 parseVec2(const std::string& text);
Size parseSize(const std::string& text);
Rect parseRect(const std::string& text);

}  // namespace PropertyList

}  // namespace engine
