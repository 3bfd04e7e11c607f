/*
 * Puts a rank's icon and promotion message on the screen, either quietly or with an animated
 * panel. init builds the badge, the particles and the panel with its label, then draws the rank
 * kept in the global rank_event without animation. After that a custom event drives everything:
 * onNewRank stores the rank it carries, setRankIcon looks it up in RankTable and dresses badge and
 * label, and showRankPanel runs a timed sequence that calls resetSystem on its way.
 */
#include "Classes/Alert.h"

#include "Classes/Missions.h"
#include "Classes/RankTable.h"
#include "Classes/Util.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

#include <string>

int rank_event = 0;

namespace {

// What is logged, with the failure's description, when a rank's icon cannot
// be set on the badge (index = rank).
const char* const kIconErrors[RankTable::kRankCount] = {
    "",
    "Error loading second lieutenant icon from sprite sheet: %s",
    "Error loading first lieutenant icon from sprite sheet: %s",
    "Error loading captain icon from sprite sheet: %s",
    "Error loading major icon from sprite sheet: %s",
    "Error loading lieutenant colonel from sprite sheet: %s",
    "Error loading colonel from sprite sheet: %s",
    "Error loading BGD general from sprite sheet: %s",
    "Error loading major general from sprite sheet: %s",
    "Error loading lt-general from sprite sheet: %s",
    "Error loading general from sprite sheet: %s",
    "Error loading supreme commander from sprite sheet: %s",
};

constexpr const char* kPanelFrame = "innertransparentbg2.png";
constexpr const char* kParticleFile = "highscore2.plist";
constexpr const char* kMessageFont = "RegularFont.fnt";

}  // namespace

bool Alert::init() {
    if (!Layer::init()) return false;

    _listener = engine::EventListenerCustom::create(Missions::kNewRankEvent,
                                                    [this](engine::EventCustom* e) { onNewRank(e); });
    // A listener with a fixed priority is tied to no node, so the destructor has to take it off:
    // its callback captures this.
    getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);

    const engine::Size size = Util::screenSize();
    const float w = size.width;

    _rankBadge = engine::Sprite::create();
    _rankBadge->setPosition(w - 10, 10);
    _rankBadge->setScale(0.75f);
    // Anchored at its bottom-right corner, the badge stays 10 units from both screen edges
    // whatever the size of the icon set later.
    _rankBadge->setAnchorPoint(engine::Vec2(1, 0));
    addChild(_rankBadge, 1);

    _particles = engine::ParticleSystem::create(kParticleFile);
    if (_particles) {
        _particles->setPosition(0.5f * w, 0);
        _particles->stopSystem();
        _particles->setVisible(true);
        addChild(_particles, 0);
    }

    if (engine::Sprite* panel = engine::Sprite::createWithSpriteFrameName(kPanelFrame)) {
        const engine::Size panelSize = panel->getContentSize();
        // The panel starts wholly below the screen: centred on its position and 100 high, it would
        // sit at y = -100 and span -150 to -50.
        panel->setPosition(0.5f * w, -panelSize.height);
        addChild(panel, 1);
        _panel = panel;

        _messageLabel = engine::Label::createWithBMFont(kMessageFont, "New Rank Achieved",
                                                        engine::TextHAlignment::LEFT, 0, engine::Vec2::ZERO);
        if (_messageLabel) {
            _messageLabel->setPosition(0.5f * panelSize.width, 0.5f * panelSize.height);
            _messageLabel->setScale(1.5f);
            // As a child of the panel, the label is placed in the panel's own coordinates and
            // slides with it.
            _panel->addChild(_messageLabel, 1);
        }
    }

    // Runs last because it writes to the badge and the label made above.
    setRankIcon(false);
    return true;
}

Alert::~Alert() {
    // Unregister first, so a later "new_rank" never reaches a destroyed alert.
    if (_listener && _listener->isRegistered() && engine::Director::hasInstance())
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
    _listener.reset();
    _panel.reset();
}

// An event without data leaves rank_event as it was, and the panel still runs with that rank.
void Alert::onNewRank(engine::EventCustom* event) {
    // The data lives only during the dispatch: copy it.
    if (auto* rank = static_cast<const int*>(event->getUserData())) rank_event = *rank;
    setRankIcon(true);
}

void Alert::setRankIcon(bool showPanel) {
    // Ranks start at 1, so 0 skips the lookup. Like a rank the table does not know, it leaves
    // badge and message untouched.
    const RankInfo* info = rank_event >= 1 ? RankTable::find(rank_event) : nullptr;
    if (info) {
        bool loaded = false;
        std::string why;
        if (info->iconSource == RankIconSource::ImageFile) {
            loaded = _rankBadge->setTexture(info->icon);
            if (!loaded) why = std::string("the image file \"") + info->icon + "\" cannot be loaded";
        } else {
            loaded = _rankBadge->setSpriteFrame(std::string(info->icon));
            if (!loaded) why = std::string("no sprite frame named \"") + info->icon + "\"";
        }
        // info->rank picks the format and must stay below RankTable::kRankCount. A failed icon
        // does not hold back the message.
        if (!loaded) engine::log(kIconErrors[info->rank], why.c_str());
        if (_messageLabel) _messageLabel->setString(info->promotionMessage);
    } else {
        engine::log("It should Never Show this...");
    }
    if (showPanel) showRankPanel();
}

void Alert::showRankPanel() {
    engine::log("ALERT :Showing Rank....");
    if (_particles) _particles->resetSystem();
    engine::AudioEngine::getInstance()->playEffect(kRankUpSound, false, 1.0f, 0.0f, 1.0f);
    if (!_panel) return;

    const float w = Util::screenSize().width;
    const float half = 0.5f * _panel->getContentSize().height;
    // For a panel 100 high, half is 50: it rises in one second to y = 50, with its lower edge on
    // the screen's, waits five seconds, then sinks to -50, where its upper edge meets the bottom
    // of the screen. The callback comes before the descent, and the whole run takes seven seconds.
    _panel->runAction(engine::Sequence::create(engine::MoveTo::create(1.0f, engine::Vec2(0.5f * w, half)),
                                               engine::DelayTime::create(5.0f),
                                               engine::CallFunc::create([this] { resetSystem(); }),
                                               engine::MoveTo::create(1.0f, engine::Vec2(0.5f * w, -half))));
}

void Alert::resetSystem() {
    if (_particles) _particles->stopSystem();
}
