// The property-list reader on arbitrary text, then the sprite-sheet reading
// of what it gives: the frame list's rectangles, offsets and sizes, as the
// sprite-frame cache reads them. A failed parse gives null with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/scene/PropertyList.h"

using engine::Value;
using zk_fuzz::check;

namespace {

// Every string in the tree goes through the geometry readers.
void readGeometry(const Value& value, int depth) {
    if (depth > 64) return;
    switch (value.getType()) {
        case Value::Type::STRING: {
            const std::string& s = value.asString();
            (void)engine::PropertyList::parseRect(s);
            (void)engine::PropertyList::parseVec2(s);
            (void)engine::PropertyList::parseSize(s);
            return;
        }
        case Value::Type::MAP:
            for (const auto& [key, member] : value.asValueMap()) readGeometry(member, depth + 1);
            return;
        case Value::Type::VECTOR:
            for (const Value& element : value.asValueVector()) readGeometry(element, depth + 1);
            return;
        default: return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zk_fuzz::LogWatch watch;
    const int assertionsBefore = watch.assertions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const Value root = engine::PropertyList::parse(text, &error);
    if (root.isNull()) check(!error.empty(), "a failed parse says why", text);
    readGeometry(root, 0);
    check(watch.assertions == assertionsBefore, "reading raises no assertion", text);
    return 0;
}
