#pragma once
// Sound on SDL2_mixer: one music stream and up to 32 effects at once, with
// music and effect volumes, and per effect a gain and a pan.
//
// Pitch: SDL_mixer cannot change pitch while playing, so an effect asked
// for at another pitch is resampled once (like a tape played faster or
// slower: it gets higher and shorter, or lower and longer) and that copy is
// kept for later plays at the same pitch. Pitch is clamped to 0.5 .. 2.0.
//
// Names: a name is looked up along the search paths. A name ending in
// ".aac" (which SDL_mixer cannot decode) is played from the file of the same
// name ending in ".wav", ".ogg" or ".mp3", the first that exists.
//
// When no audio device can be opened the backend logs once and plays
// nothing: playEffect returns 0 and music never counts as playing.
#include "engine/audio/AudioBackend.h"

#include <map>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    static constexpr int kChannels = 32;

    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // True when an audio device is open.
    bool isAvailable() const { return _open; }
    // The file a game name plays from, "" when there is none.
    static std::string resolve(const std::string& file);
    // Length in seconds of an effect at a pitch (loading it if needed); 0
    // when it cannot be loaded.
    double effectDuration(const std::string& file, float pitch = 1.0f);

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    void preloadMusic(const std::string& file) override;

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;

private:
    struct Effect {
        Mix_Chunk* chunk = nullptr;
        std::vector<unsigned char> samples;  // owned samples of a resampled copy
    };
    // The chunk for a resolved path at a pitch (in hundredths), loaded once.
    Mix_Chunk* chunkFor(const std::string& path, int pitchHundredths);
    Mix_Music* musicFor(const std::string& path);
    int channelOf(unsigned id) const;
    void applyVolume(int channel);
    void freeEffectsOf(const std::string& path);

    bool _open = false;
    bool _startedAudio = false;
    int _frequency = 44100;
    unsigned short _format = 0;
    int _channelsOut = 2;
    std::map<std::pair<std::string, int>, Effect> _effects;
    std::map<std::string, Mix_Music*> _music;
    Mix_Music* _current = nullptr;
    std::string _currentPath;
    float _musicVolume = 1;
    float _effectsVolume = 1;
    unsigned _nextId = 0;
    unsigned _channelIds[kChannels] = {};
    float _channelGain[kChannels] = {};
};

}  // namespace engine
