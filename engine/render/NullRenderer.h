#pragma once
// Draws nothing: the fastest backend, for logic tests and simulations.
#include "engine/render/Renderer.h"

namespace engine {

class NullRenderer : public Renderer {
public:
    void render(Scene*) override {}
};

}  // namespace engine
