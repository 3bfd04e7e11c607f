#pragma once
// The bots' random streams, each split off the run's random source
// (engine::randomSource(), seeded with --seed) by a salt of its own, so that
// a bot's choices follow from the seed and never shift the game's draws.
#include <cstdint>

namespace bots {

// The game player of --headless.
constexpr std::uint32_t kGamePlayerSalt = 0x9e3779b9u;
// The store visits between the games of --headless.
constexpr std::uint32_t kShopperSalt = 0x85ebca6bu;
// The app explorer of --headless --app.
constexpr std::uint32_t kAppExplorerSalt = 0x9e3779b9u;
// The game player the app explorer plays its games with.
constexpr std::uint32_t kExplorersPlayerSalt = 0x9e3779b9u ^ 0x5bd1e995u;

}  // namespace bots
