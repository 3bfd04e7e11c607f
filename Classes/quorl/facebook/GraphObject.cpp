/*
 * Creates graph objects, each with its own copy of a dynamic value; the typed kinds share that
 * storage and add factories and key names.
 */
#include "Classes/quorl/facebook/GraphObject.h"

namespace quorl {
namespace facebook {

// Starts as an empty map rather than a null value; createForPost sets a key on it straight away.
GraphObject::GraphObject() : _value(engine::ValueMap()) {}

GraphObject::~GraphObject() = default;

bool GraphObject::init(const engine::Value& value) {
    _value = value;
    return true;
}

GraphObject* GraphObject::createForPost() {
    auto* object = new GraphObject();
    object->set("fbsdk:create_object", 1);
    object->autorelease();
    return object;
}

// Built during static initialisation, so static initialisers in other source files must not rely
// on them.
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
