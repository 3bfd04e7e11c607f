#pragma once
// A dynamic_cast remembered with the object it was made for and that
// object's class: while both are the same, so is the answer, and asking
// again costs a pointer and a type comparison instead of a walk through the
// class hierarchy (a failing cast is the dearest). For lookups that run on
// every frame and mostly see the same object.
#include <typeinfo>

namespace engine {

template <class To, class From>
class RememberedCast {
public:
    To* of(From* object) {
        if (!object) return nullptr;
        const std::type_info& type = typeid(*object);
        // The same type_info object is the same class; another one naming the
        // same class (possible across libraries) only costs a cast again.
        if (object != _object || &type != _type) {
            _object = object;
            _type = &type;
            _answer = dynamic_cast<To*>(object);
        }
        return _answer;
    }

private:
    const From* _object = nullptr;
    const std::type_info* _type = nullptr;
    To* _answer = nullptr;
};

}  // namespace engine
