#pragma once
// The benchmarks' player: taps the first fighter that is up and not yet hit,
// at most every 0.4 s (every 24th frame at 60 Hz), through the test driver.
namespace engine {
class TestDriver;
}

namespace bots {

// Called once a frame with the frame's number.
void tapFighter(engine::TestDriver& driver, int frame);

}  // namespace bots
