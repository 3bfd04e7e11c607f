#pragma once
// The root of a node tree that the director runs. Its content size is the
// design (window) size and it is positioned by its bottom-left corner.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    ZK_CREATE_FUNC(Scene)
    bool init() override;

protected:
    Scene();
};

}  // namespace engine
