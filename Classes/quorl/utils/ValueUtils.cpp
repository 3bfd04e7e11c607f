#include "Classes/quorl/utils/ValueUtils.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "Classes/quorl/utils/StringUtils.h"
#include "engine/base/Log.h"

namespace quorl {
namespace utils {

using engine::Value;

Value ValueGetter::NonConstNull;

namespace {

const char* const kSeparator = "/";

// Stores an already made value: the wrappers hand theirs over without a copy.
void store(Value& root, const std::string& path, Value&& value) {
    const std::vector<std::string> segments = StringUtils::split(path, kSeparator);
    if (segments.empty()) {
        ZK_ASSERT(false, "Fix me - path must be something");
        return;
    }
    if (root.getType() != Value::Type::MAP) {
        ZK_ASSERT(false, "Fix me - data must be a MAP");
        return;
    }
    engine::ValueMap* map = &root.asValueMap();
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        auto found = map->find(segments[i]);
        if (found == map->end()) {
            found = map->emplace(segments[i], Value(engine::ValueMap())).first;
        } else if (found->second.getType() != Value::Type::MAP) {
            // Nothing has been created yet at this point: the tree stays as it was.
            ZK_ASSERT(false, "Fix me");
            return;
        }
        map = &found->second.asValueMap();
    }
    // Move-assignment frees the old entry only after taking the new one, so a
    // value copied out of that entry is safe here.
    (*map)[segments.back()] = std::move(value);
}

}  // namespace

const Value& ValueGetter::get(const Value& root, const std::vector<std::string>& segments) {
    const Value* current = &root;
    for (const std::string& segment : segments) {
        if (current->getType() != Value::Type::MAP) {
            engine::log("type = %d", current->getTypeCode());
            const std::string message = "Fix me " + segment;
            engine::assertFailed(message.c_str(), __FILE__, __func__, __LINE__);
            return NonConstNull;
        }
        if (segment.empty()) {
            ZK_ASSERT(false, "Fix me - empty key is not allowed");
        }
        const engine::ValueMap& map = current->asValueMap();
        auto found = map.find(segment);
        if (found == map.end()) return NonConstNull;
        current = &found->second;
    }
    return *current;
}

const Value& ValueGetter::get(const Value& root, const std::string& path) {
    return get(root, StringUtils::split(path, kSeparator));
}

bool ValueGetter::getBool(const Value& root, const std::string& path) { return get(root, path).asBool(); }

int ValueGetter::getInt(const Value& root, const std::string& path) { return get(root, path).asInt(); }

long ValueGetter::getLong(const Value& root, const std::string& path) {
    // Read as atol reads, but strtol saturates where atol would overflow.
    const std::string text = get(root, path).asString();
    return std::strtol(text.c_str(), nullptr, 10);
}

float ValueGetter::getFloat(const Value& root, const std::string& path) { return get(root, path).asFloat(); }

double ValueGetter::getDouble(const Value& root, const std::string& path) { return get(root, path).asDouble(); }

std::string ValueGetter::getString(const Value& root, const std::string& path) {
    return get(root, path).asString();
}

void ValueSetter::set(Value& root, const std::string& path, const Value& value) { store(root, path, Value(value)); }

void ValueSetter::set(Value& root, const std::string& path, int value) { store(root, path, Value(value)); }

void ValueSetter::set(Value& root, const std::string& path, long value) {
    store(root, path, Value(StringUtils::toString(value)));
}

void ValueSetter::set(Value& root, const std::string& path, float value) {
    store(root, path, Value(StringUtils::toString(value)));
}

void ValueSetter::set(Value& root, const std::string& path, double value) {
    store(root, path, Value(StringUtils::toString(value)));
}

void ValueSetter::set(Value& root, const std::string& path, bool value) { store(root, path, Value(value)); }

void ValueSetter::set(Value& root, const std::string& path, const std::string& value) {
    store(root, path, Value(value));
}

void ValueSetter::set(Value& root, const std::string& path, const char* value) { store(root, path, Value(value)); }

void ValueSetter::clear(Value& root, const std::string& path) {
    std::vector<std::string> segments = StringUtils::split(path, kSeparator);
    if (segments.empty()) return;
    const std::string last = std::move(segments.back());
    segments.pop_back();
    // The parent is root itself or a value inside it (or NonConstNull, which
    // is no map): both are mutable objects, so the cast is sound.
    Value& parent = segments.empty() ? root : const_cast<Value&>(ValueGetter::get(root, segments));
    if (parent.getType() != Value::Type::MAP) return;
    parent.asValueMap().erase(last);
}

}  // namespace utils
}  // namespace quorl
