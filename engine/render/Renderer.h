#pragma once
// What the director calls once per frame to draw the running scene.
// Backends walk the tree with RenderQueue (render/RenderQueue.h), which
// hands them every visible node in drawing order with its world transform
// and displayed opacity and colour.
namespace engine {

class Node;
class Scene;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws one frame of the scene (null when no scene runs yet).
    virtual void render(Scene* scene) = 0;
    // Draws the frame with an overlay over the scene (the director's
    // notification node, null when there is none). Backends that cannot
    // draw one draw the scene alone.
    virtual void render(Scene* scene, Node* overlay) { render(scene); }
};

}  // namespace engine
