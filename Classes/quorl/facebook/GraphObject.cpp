/*
 * Constructs graph objects around a copied dynamic value; the typed factories pass that value to
 * init, which replaces the starting one.
 */
#include "Classes/quorl/facebook/GraphObject.h"

#include "engine/base/Create.h"

namespace quorl {
namespace facebook {

// An empty map rather than null until init overwrites it, which it does whatever type the new
// value has.
GraphObject::GraphObject() : _value(engine::ValueMap()) {}

GraphObject::~GraphObject() = default;

bool GraphObject::init(const engine::Value& value) {
    _value = value;
    return true;
}

GraphObject* GraphObject::createForPost() {
    return engine::create(new GraphObject(), [](GraphObject* object) {
        // The int literal picks the int overload of set, so the flag goes in as 1, not true.
        object->set("fbsdk:create_object", 1);
        return true;
    });
}

const std::string GraphUser::ID = "id";
const std::string GraphUser::NAME = "name";
const std::string GraphUser::FIRST_NAME = "first_name";
const std::string GraphUser::LAST_NAME = "last_name";
const std::string GraphUser::INSTALLED = "installed";
const std::string GraphUser::SCORE = "score";

GraphUser* GraphUser::create(const engine::Value& value) {
    return engine::create(new GraphUser(), &GraphUser::init, value);
}

GraphRequest* GraphRequest::create(const engine::Value& value) {
    return engine::create(new GraphRequest(), &GraphRequest::init, value);
}

}  // namespace facebook
}  // namespace quorl
