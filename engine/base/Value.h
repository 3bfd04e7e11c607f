#pragma once
// The dynamic value: null, byte, int, float, double, bool, string, vector,
// string-keyed map or integer-keyed map, with fixed text forms.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

class Value {
public:
    // Type codes are part of log texts: keep the numbers.
    enum class Type { NONE = 0, BYTE = 1, INTEGER = 2, FLOAT = 3, DOUBLE = 4, BOOLEAN = 5, STRING = 6,
                      VECTOR = 7, MAP = 8, INT_KEY_MAP = 9 };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v) { return *this = Value(v); }
    Value& operator=(int v) { return *this = Value(v); }
    Value& operator=(float v) { return *this = Value(v); }
    Value& operator=(double v) { return *this = Value(v); }
    Value& operator=(bool v) { return *this = Value(v); }
    Value& operator=(const char* v) { return *this = Value(v); }
    Value& operator=(const std::string& v) { return *this = Value(v); }
    Value& operator=(const ValueVector& v) { return *this = Value(v); }
    Value& operator=(const ValueMap& v) { return *this = Value(v); }
    Value& operator=(const ValueMapIntKey& v) { return *this = Value(v); }

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    Type getType() const { return _type; }
    int getTypeCode() const { return static_cast<int>(_type); }
    bool isNull() const { return _type == Type::NONE; }

    // Scalar conversions. Null converts to 0, 0.0, false and the empty text;
    // a string is read as a number the way atoi/atof read it; containers
    // convert to 0, false and the empty text. A numeric text beyond the int
    // range saturates.
    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;  // a string is false when "0" or "false"
    // Integers in decimal, floats with 7 digits after the point, doubles with
    // 16, booleans as true/false, null as "".
    std::string asString() const;

    // Container access: on a value of another type the mutable forms turn
    // it into an empty container of the asked type first; the const forms
    // return an empty container.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    void clear();  // back to null

    // A readable dump of nested containers, for logs and test messages.
    std::string getDescription() const;

private:
    void reset(Type type);
    void copyFrom(const Value& other);

    Type _type = Type::NONE;
    union {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    } _field{};
};

}  // namespace engine
