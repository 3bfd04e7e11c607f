#pragma once
// The sound engine the game talks to: background music and sound effects,
// forwarded to a pluggable backend (silent until the host sets one).
#include "engine/audio/AudioBackend.h"
#include "engine/base/Singleton.h"

#include <memory>
#include <string>

namespace engine {

class AudioEngine : public Singleton<AudioEngine> {
public:
    using Singleton<AudioEngine>::getInstance;
    // Drops the singleton and its backend (tests start from a fresh one).
    using Singleton<AudioEngine>::destroyInstance;

    // Takes the backend over and hands it the current volumes. Null puts the
    // silent backend back.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return _backend.get(); }
    // The host's "no sound for this run" (a desktop's --mute): nothing is
    // stored, and a screen showing the sound setting shows it as off.
    void setMutedForRun(bool muted) { _mutedForRun = muted; }
    bool isMutedForRun() const { return _mutedForRun; }

    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Volumes are kept in 0..1; values outside are clamped.
    float getBackgroundMusicVolume() const { return _musicVolume; }
    void setBackgroundMusicVolume(float volume);

    float getEffectsVolume() const { return _effectsVolume; }
    void setEffectsVolume(float volume);
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);

private:
    friend class Singleton<AudioEngine>;
    AudioEngine();
    bool _mutedForRun = false;

    std::unique_ptr<AudioBackend> _backend;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
};

}  // namespace engine
