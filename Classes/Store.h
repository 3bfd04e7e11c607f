#pragma once
// The store: five boxes that buy extra lives and power-ups with coins, the
// coin balance kept live from the balance event, a back button and a notice
// panel that slides up from the bottom edge with the outcome of a purchase.
// Buying is the inventory service's work; the store only names the item.
#include "Classes/KovaniScene.h"

#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace engine {
class Ref;
class Scene;
}  // namespace engine

// The store's coin label: set while a store exists (only one does at a
// time), null otherwise.
extern engine::RefPtr<engine::Label> coinNumber;

class Store : public KovaniScene {
public:
    // A new scene holding a new store as its only child.
    static engine::Scene* createScene();
    ZK_CREATE_FUNC(Store)
    bool init() override;

    // The boxes' menu callbacks; each buys its item (public so that code,
    // such as a bot between games, can shop as a player would).
    void buyLife(engine::Ref* sender);
    void buyLives(engine::Ref* sender);
    void buyShield(engine::Ref* sender);
    void buyBomb(engine::Ref* sender);
    void buyShakabula(engine::Ref* sender);

    // Shows the outcome notice: 0 bought, anything else not bought.
    void notify(int failed);
    // The back button: a click, then the scene is popped.
    void goBack(engine::Ref* sender);
    // The Back key: pops the scene without a sound.
    void GoToTitleScene();

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    engine::Sprite* getNoticePanel() const { return _noticePanel; }
    engine::Label* getNoticeLabel() const { return _noticeLabel; }

    static constexpr const char* kScreenName = "StoreScene";
    static constexpr const char* kInsufficientText = "Insufficient Balance";
    static constexpr const char* kBoughtText = "Item Bought!!!";

    // The listener goes before the coin label, so no balance event reaches
    // a store that is gone.
    ~Store() override;

protected:
    Store() = default;

private:
    // The purchase steps for one item id.
    void buy(const std::string& itemId);
    void showBalance();

    engine::RefPtr<engine::Sprite> _noticePanel;
    engine::Label* _noticeLabel = nullptr;  // child of the panel
    engine::RefPtr<engine::EventListenerCustom> _balanceListener;
};
