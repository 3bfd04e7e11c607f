#pragma once
// Tells the headless bots' loops when a game has ended, once per game, from
// what each frame shows: the running scene and whether its game-over layer
// is up. A scene is known by its address only while it is seen ended frame
// after frame: once a frame shows anything else the address is forgotten,
// since the scene may be freed and a later game's scene built at the same
// address (which would otherwise hide that game's end, as the allocator
// happened to place it).
namespace bots {

class GameEndWatch {
public:
    // Called once a frame. True on the first frame that shows `scene` with
    // its game over up.
    bool ended(const void* scene, bool gameOverShown) {
        if (!scene || !gameOverShown) {
            _booked = nullptr;
            return false;
        }
        if (scene == _booked) return false;
        _booked = scene;
        return true;
    }

private:
    const void* _booked = nullptr;  // the scene seen ended in the frame before
};

}  // namespace bots
