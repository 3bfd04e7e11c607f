#pragma once
// What the director calls once per frame to draw the running scene.
// Backends walk the tree with RenderQueue (render/RenderQueue.h), which
// hands them every visible node in drawing order with its world transform
// and displayed opacity and colour.
namespace engine {

class Scene;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws one frame of the scene (null when no scene runs yet).
    virtual void render(Scene* scene) = 0;
};

}  // namespace engine
