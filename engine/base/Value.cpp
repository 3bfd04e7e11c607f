/*
 * Implements a tagged union: _type tells which member of _field is live, and the two must change
 * together. Strings and containers sit on the heap, each owned by exactly one Value through a raw
 * pointer. Constructors, copyFrom() and reset() allocate them, reset() frees them, and moves hand
 * the pointer over and leave the source null. Since containers hold Values themselves, copying,
 * comparing, freeing and describing recurse through the nesting. The scalar conversions switch on
 * the tag and never change the value.
 */
#include "engine/base/Value.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {

const Value Value::Null;

namespace {
const std::string kEmptyString;
// The const accessors return references, so on a type mismatch they need an object that outlives
// the call. These shared empties serve every such call.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntKeyMap;

// Reads a leading decimal integer as atoi does, but saturates at the int
// range instead of overflowing.
int parseInt(const std::string& text) {
    // Parsing stops at the first character that is not a digit, and text without a leading number
    // gives 0: "12abc" is 12. strtoll clamps at its own limits, so even a 30-digit text reaches
    // the checks below as a large number and ends at INT_MAX.
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Prints with a fixed count of digits after the point, never with an exponent. The largest double
// has 309 digits before the point, so with 16 after it the text still fits the stack buffer; the
// heap path is for longer requests.
std::string fixed(double v, int digits) {
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    // n leaves out the terminator, hence the strict comparison: 511 characters fit in 512 bytes,
    // 512 do not.
    if (n >= 0 && n < static_cast<int>(sizeof buf)) return std::string(buf, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", digits, v);
    // Cuts off the extra byte that was there for snprintf's terminator.
    big.resize(static_cast<size_t>(n));
    return big;
}
}  // namespace

Value::Value() = default;
Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }
// A null pointer becomes an empty string, not a null Value. Without this overload a literal would
// pick the bool constructor, as pointer to bool ranks above a conversion to std::string.
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(std::string&& v) : _type(Type::STRING) { _field.strVal = new std::string(std::move(v)); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP) {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
}

Value::Value(const Value& other) { copyFrom(other); }

// Takes over the pointer without allocating. The source must become NONE, or both destructors
// would delete the same object. Being noexcept lets a growing std::vector move its Values instead
// of deep-copying them.
Value::Value(Value&& other) noexcept : _type(other._type), _field(other._field) {
    other._type = Type::NONE;
    other._field = {};
}

Value::~Value() { reset(Type::NONE); }

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is complete before anything here is freed, which makes v = v.asValueVector()[0]
        // work. If an allocation throws, this value is still unchanged.
        Value copy(other);  // other may live inside this value
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Value old(std::move(*this));  // freed after the move, so other may be nested in it
        _type = other._type;
        _field = other._field;
        // Must happen before old is destroyed at the end of the block: when other is nested in
        // old, its destructor runs then and would delete the storage just taken over.
        other._type = Type::NONE;
        other._field = {};
    }
    return *this;
}

// Deep copy. It overwrites _field without freeing it, so it may only run on a value that owns
// nothing, as in the copy constructor.
void Value::copyFrom(const Value& other) {
    _type = other._type;
    switch (other._type) {
        case Type::STRING: _field.strVal = new std::string(*other._field.strVal); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(*other._field.vectorVal); break;
        case Type::MAP: _field.mapVal = new ValueMap(*other._field.mapVal); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal = new ValueMapIntKey(*other._field.intKeyMapVal); break;
        default: _field = other._field; break;
    }
}

// Frees what the old tag owns, then sets up an empty value of the new type, so that a string or
// container tag comes with a real object to dereference. Passing the current type also discards
// the content, which is why the mutable accessors compare types first.
void Value::reset(Type type) {
    switch (_type) {
        case Type::STRING: delete _field.strVal; break;
        case Type::VECTOR: delete _field.vectorVal; break;
        case Type::MAP: delete _field.mapVal; break;
        case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
        default: break;
    }
    _field = {};
    _type = type;
    switch (type) {
        case Type::STRING: _field.strVal = new std::string(); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
        case Type::MAP: _field.mapVal = new ValueMap(); break;
        case Type::INT_KEY_MAP: _field.intKeyMapVal = new ValueMapIntKey(); break;
        default: break;
    }
}

void Value::clear() { reset(Type::NONE); }

// No conversion between types: integer 1 equals neither double 1.0 nor true. Maps compare by
// content, whatever their iteration order.
bool Value::operator==(const Value& o) const {
    if (_type != o._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BYTE: return _field.byteVal == o._field.byteVal;
        case Type::INTEGER: return _field.intVal == o._field.intVal;
        case Type::FLOAT: return _field.floatVal == o._field.floatVal;
        case Type::DOUBLE: return _field.doubleVal == o._field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal == o._field.boolVal;
        case Type::STRING: return *_field.strVal == *o._field.strVal;
        case Type::VECTOR: return *_field.vectorVal == *o._field.vectorVal;
        case Type::MAP: return *_field.mapVal == *o._field.mapVal;
        case Type::INT_KEY_MAP: return *_field.intKeyMapVal == *o._field.intKeyMapVal;
    }
    return false;
}

// Keeps the low eight bits of asInt() instead of saturating: 300 gives 44 and -1 gives 255.
unsigned char Value::asByte() const { return static_cast<unsigned char>(asInt()); }

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The truncated number must fit an
        // int, here and for doubles; only text is clamped.
        case Type::FLOAT: return static_cast<int>(_field.floatVal);
        case Type::DOUBLE: return static_cast<int>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return parseInt(*_field.strVal);
        default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        // A float holds integers exactly only up to 2^24, so 16777217 comes back as 16777216.
        case Type::INTEGER: return static_cast<float>(_field.intVal);
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING: return static_cast<float>(std::atof(_field.strVal->c_str()));
        default: return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return _field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
        // Unlike asInt(), this reads fractions and exponents: "1e3" is 1000 here but 1 there.
        case Type::STRING: return std::atof(_field.strVal->c_str());
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal != 0;
        case Type::INTEGER: return _field.intVal != 0;
        case Type::FLOAT: return _field.floatVal != 0.0f;
        case Type::DOUBLE: return _field.doubleVal != 0.0;
        case Type::BOOLEAN: return _field.boolVal;
        // An exact text comparison, not a numeric one: "0.0" is true although asDouble() gives 0
        // for it, and so is "False".
        case Type::STRING: return !(*_field.strVal == "0" || *_field.strVal == "false");
        default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE: return std::to_string(static_cast<int>(_field.byteVal));
        case Type::INTEGER: return std::to_string(_field.intVal);
        // 0.1f prints as "0.1000000". Trailing zeros stay, so the number of decimals is the same
        // for every finite float.
        case Type::FLOAT: return fixed(_field.floatVal, 7);
        case Type::DOUBLE: return fixed(_field.doubleVal, 16);
        case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
        case Type::STRING: return *_field.strVal;
        default: return std::string();
    }
}

// Calling this on a non-const value of another type destroys its content, even if the caller only
// wants to read: an integer 5 becomes an empty vector. Read through a const reference to avoid
// that. The returned reference lasts until the value is assigned, cleared or turned into another
// type.
ValueVector& Value::asValueVector() {
    if (_type != Type::VECTOR) reset(Type::VECTOR);
    return *_field.vectorVal;
}
const ValueVector& Value::asValueVector() const {
    // Both arms are lvalues, so the result binds directly to the stored or the shared vector and
    // nothing is copied.
    return _type == Type::VECTOR ? *_field.vectorVal : kEmptyVector;
}
ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) reset(Type::MAP);
    return *_field.mapVal;
}
const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_field.mapVal : kEmptyMap; }
ValueMapIntKey& Value::asIntKeyMap() {
    if (_type != Type::INT_KEY_MAP) reset(Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}
const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : kEmptyIntKeyMap;
}

// Recurses into containers: a vector of 1, "a" and null gives [1, "a", null]. Map entries follow
// the unordered iteration order, so two equal maps may give different texts; compare the values,
// not their descriptions.
std::string Value::getDescription() const {
    switch (_type) {
        case Type::VECTOR: {
            std::string s = "[";
            bool first = true;
            for (const Value& v : *_field.vectorVal) {
                if (!first) s += ", ";
                first = false;
                s += v.getDescription();
            }
            return s + "]";
        }
        case Type::MAP: {
            std::string s = "{";
            bool first = true;
            for (const auto& [k, v] : *_field.mapVal) {
                if (!first) s += ", ";
                first = false;
                s += k + ": " + v.getDescription();
            }
            return s + "}";
        }
        case Type::INT_KEY_MAP: {
            std::string s = "{";
            bool first = true;
            for (const auto& [k, v] : *_field.intKeyMapVal) {
                if (!first) s += ", ";
                first = false;
                s += std::to_string(k) + ": " + v.getDescription();
            }
            return s + "}";
        }
        // Quotes tell the string "1" from the integer 1. Quotes inside the text are not escaped
        // and map keys are written bare, so the dump is for reading, not for parsing back.
        case Type::STRING: return "\"" + *_field.strVal + "\"";
        // Spelled out because asString() would give an empty text, invisible within a list.
        case Type::NONE: return "null";
        default: return asString();
    }
}

}  // namespace engine
