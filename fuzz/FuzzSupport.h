#pragma once
// Helpers shared by the fuzz targets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Classes/quorl/utils/JsonUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Value.h"

// Default sanitizer settings of every fuzz target (the environment's
// UBSAN_OPTIONS still override them). Each target is one unit, so this is
// defined once per program.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ZK_FUZZ_UBSAN_SUPPRESSIONS;
}

namespace zk_fuzz {

// Stops the run with a message; libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n%s\n", what, detail.c_str());
    std::abort();
}

inline void check(bool condition, const char* what, const std::string& detail = std::string()) {
    if (!condition) fail(what, detail);
}

// JSON text with map keys sorted, scalars and keys printed by the writer
// under test: two trees with the same content give the same text whatever
// order their maps iterate in.
inline void canonical(std::string& out, const engine::Value& value) {
    using engine::Value;
    switch (value.getType()) {
        case Value::Type::VECTOR: {
            out += '[';
            bool first = true;
            for (const Value& element : value.asValueVector()) {
                if (!first) out += ',';
                first = false;
                canonical(out, element);
            }
            out += ']';
            return;
        }
        case Value::Type::MAP: {
            std::vector<const std::pair<const std::string, Value>*> entries;
            for (const auto& entry : value.asValueMap()) entries.push_back(&entry);
            std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
            out += '{';
            bool first = true;
            for (const auto* entry : entries) {
                if (!first) out += ',';
                first = false;
                out += quorl::utils::ValueJsonStringVisitor::visit(Value(entry->first));
                out += ':';
                canonical(out, entry->second);
            }
            out += '}';
            return;
        }
        default: out += quorl::utils::ValueJsonStringVisitor::visit(value); return;
    }
}

inline std::string canonical(const engine::Value& value) {
    std::string out;
    canonical(out, value);
    return out;
}

// The tree as reading its JSON gives it back: null members and elements
// are left out.
inline engine::Value withoutNulls(const engine::Value& value) {
    using engine::Value;
    if (value.getType() == Value::Type::MAP) {
        engine::ValueMap out;
        for (const auto& [key, element] : value.asValueMap())
            if (!element.isNull()) out.emplace(key, withoutNulls(element));
        return Value(std::move(out));
    }
    if (value.getType() == Value::Type::VECTOR) {
        engine::ValueVector out;
        for (const Value& element : value.asValueVector())
            if (!element.isNull()) out.push_back(withoutNulls(element));
        return Value(std::move(out));
    }
    return value;
}

// The tree with every non-finite double made null (as the writer writes it).
inline engine::Value finiteOnly(const engine::Value& value) {
    using engine::Value;
    if (value.getType() == Value::Type::MAP) {
        engine::ValueMap out;
        for (const auto& [key, element] : value.asValueMap()) out.emplace(key, finiteOnly(element));
        return Value(std::move(out));
    }
    if (value.getType() == Value::Type::VECTOR) {
        engine::ValueVector out;
        for (const Value& element : value.asValueVector()) out.push_back(finiteOnly(element));
        return Value(std::move(out));
    }
    if ((value.getType() == Value::Type::DOUBLE && !std::isfinite(value.asDouble())) ||
        (value.getType() == Value::Type::FLOAT && !std::isfinite(value.asFloat())))
        return Value();
    return value;
}

// True when some map in the tree holds two or more entries (its written
// order then depends on the map's history).
inline bool hasWideMap(const engine::Value& value) {
    using engine::Value;
    if (value.getType() == Value::Type::MAP) {
        if (value.asValueMap().size() > 1) return true;
        for (const auto& [key, element] : value.asValueMap())
            if (hasWideMap(element)) return true;
    } else if (value.getType() == Value::Type::VECTOR) {
        for (const Value& element : value.asValueVector())
            if (hasWideMap(element)) return true;
    }
    return false;
}

// Quiet logging, and a count of assertions raised.
struct LogWatch {
    LogWatch() {
        engine::setStderrLogging(false);
        engine::addLogSink([this](engine::LogLevel, const std::string& line) {
            if (line.rfind("Assert failed: ", 0) == 0) ++assertions;
        });
    }
    int assertions = 0;
};

}  // namespace zk_fuzz
