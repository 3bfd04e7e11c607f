/*
 * Forwards each music and effect call to one backend, which is never null: the constructor
 * installs a silent one and setBackend swaps null for another, so the forwarding methods use it
 * unchecked. The two volumes are also stored here, so they can be read back and survive a change
 * of backend. Effect ids pass through untouched and belong to the backend that issued them.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float clampVolume(float v) {
    // std::clamp would let NaN through, since every comparison with it is false. It becomes
    // silence; otherwise 1.7 gives 1 and -0.2 gives 0.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

AudioEngine::AudioEngine() : _backend(std::make_unique<SilentAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old backend is destroyed by this assignment, so pointers obtained earlier from
    // getBackend dangle afterwards.
    _backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    _backend->setMusicVolume(_musicVolume);
    _backend->setEffectsVolume(_effectsVolume);
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) { _backend->preloadMusic(file); }
void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) { _backend->playMusic(file, loop); }
void AudioEngine::stopBackgroundMusic(bool releaseData) { _backend->stopMusic(releaseData); }
void AudioEngine::pauseBackgroundMusic() { _backend->pauseMusic(); }
void AudioEngine::resumeBackgroundMusic() { _backend->resumeMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() const { return _backend->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    _musicVolume = clampVolume(volume);
    _backend->setMusicVolume(_musicVolume);
}

void AudioEngine::setEffectsVolume(float volume) {
    _effectsVolume = clampVolume(volume);
    _backend->setEffectsVolume(_effectsVolume);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    return _backend->playEffect(file, loop, pitch, pan, gain);
}

void AudioEngine::stopEffect(unsigned id) { _backend->stopEffect(id); }
void AudioEngine::pauseEffect(unsigned id) { _backend->pauseEffect(id); }
void AudioEngine::resumeEffect(unsigned id) { _backend->resumeEffect(id); }
void AudioEngine::stopAllEffects() { _backend->stopAllEffects(); }
void AudioEngine::pauseAllEffects() { _backend->pauseAllEffects(); }
void AudioEngine::resumeAllEffects() { _backend->resumeAllEffects(); }
void AudioEngine::preloadEffect(const std::string& file) { _backend->preloadEffect(file); }
void AudioEngine::unloadEffect(const std::string& file) { _backend->unloadEffect(file); }

}  // namespace engine
