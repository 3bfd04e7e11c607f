#pragma once
// Helpers shared by the engine tests: a driver with a running scene, scenes
// and layers that record their lifecycle, and small textures made in memory.
#include "engine/app/Director.h"
#include "engine/base/Create.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/Texture2D.h"
#include "engine/testing/TestDriver.h"

#include <string>
#include <vector>

namespace enginetest {

using Journal = std::vector<std::string>;

// A headless driver whose first frame has started a fresh scene to put nodes in.
struct Stage {
    explicit Stage(const engine::TestDriver::Options& options = {}) : driver(options) {
        scene = engine::Scene::create();
        driver.director()->runWithScene(scene);
        driver.step();
    }
    // A new node under the parent at local z-order z.
    engine::Node* child(engine::Node* parent, int z = 0) {
        engine::Node* n = engine::Node::create();
        parent->addChild(n, z);
        return n;
    }
    // A new node, or an empty sprite, in the scene.
    engine::Node* node() { return child(scene); }
    engine::Sprite* sprite() {
        engine::Sprite* s = engine::Sprite::create();
        scene->addChild(s);
        return s;
    }

    engine::TestDriver driver;
    engine::Scene* scene = nullptr;
};

// Writes "<name>:<hook>" to a journal for every lifecycle hook.
template <class Base>
class Recording : public Base {
public:
    static Recording* create(const std::string& name, Journal* journal) {
        return engine::create(new Recording(), [&](Recording* node) {
            node->_label = name;
            node->_journal = journal;
            return node->init();
        });
    }
    ~Recording() override {
        if (_journal) _journal->push_back(_label + ":destroyed");
    }
    void onEnter() override {
        Base::onEnter();
        _journal->push_back(_label + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Base::onEnterTransitionDidFinish();
        _journal->push_back(_label + ":didFinish");
    }
    void onExitTransitionDidStart() override {
        Base::onExitTransitionDidStart();
        _journal->push_back(_label + ":exitStart");
    }
    void onExit() override {
        Base::onExit();
        _journal->push_back(_label + ":exit");
    }
    void cleanup() override {
        Base::cleanup();
        _journal->push_back(_label + ":cleanup");
    }
    // Names the node and the journal it writes to (for subclasses made without create).
    void setJournal(const std::string& name, Journal* journal) {
        _label = name;
        _journal = journal;
    }
    // Stops journaling (for objects that outlive the journal).
    void detachJournal() { _journal = nullptr; }

private:
    std::string _label;
    Journal* _journal = nullptr;
};

using RecordingScene = Recording<engine::Scene>;
using RecordingLayer = Recording<engine::Layer>;

// A texture of one colour, width x height.
inline engine::Texture2D* solidTexture(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    return engine::create(new engine::Texture2D(), &engine::Texture2D::initWithRGBA, pixels.data(), width, height,
                          "memory");
}

// Distinct frames over one texture, each `size` wide.
inline std::vector<engine::SpriteFrame*> stripFrames(int count, float size = 10) {
    engine::Texture2D* texture = solidTexture(static_cast<int>(size) * count, static_cast<int>(size));
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(engine::SpriteFrame::createWithTexture(texture, engine::Rect(size * i, 0, size, size)));
    return frames;
}

}  // namespace enginetest
