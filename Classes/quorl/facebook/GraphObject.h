#pragma once
// A graph answer: a dynamic value read and written by slash paths, and the
// typed kinds the ready-made requests hand out.
#include "Classes/quorl/utils/ValueUtils.h"
#include "engine/base/Create.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/scene/RefVector.h"

#include <string>

namespace quorl {
namespace facebook {

class GraphObject : public engine::Ref {
public:
    GraphObject();
    ~GraphObject() override;

    // Copies the value in.
    virtual bool init(const engine::Value& value);

    // A new autoreleased object whose value holds "fbsdk:create_object" = 1.
    static GraphObject* createForPost();

    engine::Value& getValue() { return _value; }
    const engine::Value& getValue() const { return _value; }
    // The value's text form, for log lines.
    std::string getDescription() const { return _value.getDescription(); }

    const engine::Value& get(const std::string& path) const { return utils::ValueGetter::get(_value, path); }
    bool hasProperty(const std::string& path) const { return !get(path).isNull(); }
    bool getBool(const std::string& path) const { return utils::ValueGetter::getBool(_value, path); }
    int getInt(const std::string& path) const { return utils::ValueGetter::getInt(_value, path); }
    long getLong(const std::string& path) const { return utils::ValueGetter::getLong(_value, path); }
    float getFloat(const std::string& path) const { return utils::ValueGetter::getFloat(_value, path); }
    double getDouble(const std::string& path) const { return utils::ValueGetter::getDouble(_value, path); }
    std::string getString(const std::string& path) const { return utils::ValueGetter::getString(_value, path); }

    void set(const std::string& path, int value) { utils::ValueSetter::set(_value, path, value); }
    void set(const std::string& path, bool value) { utils::ValueSetter::set(_value, path, value); }
    // Stored as decimal text.
    void set(const std::string& path, long value) { utils::ValueSetter::set(_value, path, value); }
    void set(const std::string& path, const std::string& value) { utils::ValueSetter::set(_value, path, value); }
    void set(const std::string& path, const char* value) { utils::ValueSetter::set(_value, path, value); }
    void set(const std::string& path, const engine::Value& value) { utils::ValueSetter::set(_value, path, value); }
    void clear(const std::string& path) { utils::ValueSetter::clear(_value, path); }

    // A new autoreleased T holding a copy of the value at the path; null when
    // the path holds nothing.
    template <class T>
    T* getProperty(const std::string& path) const {
        const engine::Value& value = get(path);
        if (value.isNull()) return nullptr;
        return engine::create(new T(), [&](T* object) { return object->init(value); });
    }

    // One new T per element when the path holds a vector, in order; an empty
    // vector otherwise.
    template <class T>
    engine::RefVector<T> getPropertyAsList(const std::string& path) const {
        engine::RefVector<T> list;
        const engine::Value& value = get(path);
        if (value.getType() != engine::Value::Type::VECTOR) return list;
        const engine::ValueVector& elements = value.asValueVector();
        list.reserve(elements.size());
        for (const engine::Value& element : elements) {
            T* object = new T();
            object->init(element);
            list.pushBack(object);
            object->release();
        }
        return list;
    }

private:
    engine::Value _value;
};

class GraphUser : public GraphObject {
public:
    static const std::string ID;
    static const std::string NAME;
    static const std::string FIRST_NAME;
    static const std::string LAST_NAME;
    static const std::string INSTALLED;
    static const std::string SCORE;

    // A new autoreleased user holding a copy of the value.
    static GraphUser* create(const engine::Value& value);
    std::string getId() const { return getString(ID); }
};

class GraphScore : public GraphObject {
public:
    long getScore() const { return getLong("score"); }
};

class GraphRequest : public GraphObject {
public:
    // A new autoreleased app request holding a copy of the value.
    static GraphRequest* create(const engine::Value& value);
    std::string getId() const { return getString("id"); }
};

}  // namespace facebook
}  // namespace quorl
