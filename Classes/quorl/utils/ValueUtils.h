#pragma once
// Slash-separated paths of map keys into trees of dynamic values.
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace quorl {
namespace utils {

class ValueGetter {
public:
    // What a failed lookup refers to; it stays null because callers only
    // read through the references handed out.
    static engine::Value NonConstNull;

    // The value at the path, or NonConstNull. Only string-keyed maps are
    // walked; the reference is valid until the tree changes.
    static const engine::Value& get(const engine::Value& root, const std::vector<std::string>& segments);
    static const engine::Value& get(const engine::Value& root, const std::string& path);

    // The dynamic value's own conversions; a missing path gives the zero value.
    static bool getBool(const engine::Value& root, const std::string& path);
    static int getInt(const engine::Value& root, const std::string& path);
    // Reads the value's text form as a decimal long (leading blanks, sign,
    // digits), so longs, floats and doubles stored as text read back.
    static long getLong(const engine::Value& root, const std::string& path);
    static float getFloat(const engine::Value& root, const std::string& path);
    static double getDouble(const engine::Value& root, const std::string& path);
    static std::string getString(const engine::Value& root, const std::string& path);

    ValueGetter() = delete;
};

class ValueSetter {
public:
    // Stores a copy of value at the path, creating missing map levels.
    static void set(engine::Value& root, const std::string& path, const engine::Value& value);
    // Ints and bools are stored as such; longs, floats and doubles as text
    // (StringUtils::toString), so they keep their exact form.
    static void set(engine::Value& root, const std::string& path, int value);
    static void set(engine::Value& root, const std::string& path, long value);
    static void set(engine::Value& root, const std::string& path, float value);
    static void set(engine::Value& root, const std::string& path, double value);
    static void set(engine::Value& root, const std::string& path, bool value);
    static void set(engine::Value& root, const std::string& path, const std::string& value);
    static void set(engine::Value& root, const std::string& path, const char* value);

    // Removes the entry at the path; a missing entry or level is a no-op.
    static void clear(engine::Value& root, const std::string& path);

    ValueSetter() = delete;
};

}  // namespace utils
}  // namespace quorl
