/*
 * Plays the game's music and effects through SDL_mixer, whose functions are bound at run time
 * rather than linked. The constructor opens the device and sets _open, which the playing, loading
 * and duration calls check before they touch the mixer. A game name then goes through resolve to a
 * path, and chunkFor or musicFor turns the path into loaded data kept in a map until it is
 * unloaded or the backend ends. Effects are known outside by ids: _channelIds links each id to a
 * mixer channel, and _channelGain keeps that channel's own gain so volume changes can be
 * reapplied.
 */
#include "engine/audio/SdlAudioBackend.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SdlLibrary.h"
#include "engine/platform/SharedLibrary.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Each pointer takes its type from the SDL_mixer header, so a call through it is checked like a
// direct one. The pointers may be null unless loaded is true.
struct MixerFunctions {
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_PausedMusic) PausedMusic = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&::Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_SetPanning) SetPanning = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeChunk) VolumeChunk = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
    bool loaded = false;
    std::string error;
};

// SDL_mixer is opened with the first audio backend, not with the program:
// the headless and offscreen modes never load it (nor the codecs and sound
// servers it pulls in).
const MixerFunctions& mix() {
    // Built once, on the first call; a failed load is remembered too and is not tried again.
    static const MixerFunctions functions = [] {
        MixerFunctions f;
        static SharedLibrary library("libSDL2_mixer-2.0.so.0");
        // The bind call stands left of && so that it runs for each name even after an earlier one
        // failed; a single failure still leaves all false.
        bool all = library.isOpen();
        all = library.bind(f.AllocateChannels, "Mix_AllocateChannels") && all;
        all = library.bind(f.CloseAudio, "Mix_CloseAudio") && all;
        all = library.bind(f.FreeChunk, "Mix_FreeChunk") && all;
        all = library.bind(f.FreeMusic, "Mix_FreeMusic") && all;
        all = library.bind(f.GetChunk, "Mix_GetChunk") && all;
        all = library.bind(f.HaltChannel, "Mix_HaltChannel") && all;
        all = library.bind(f.HaltMusic, "Mix_HaltMusic") && all;
        all = library.bind(f.Init, "Mix_Init") && all;
        all = library.bind(f.LoadMUS, "Mix_LoadMUS") && all;
        all = library.bind(f.LoadWAV, "Mix_LoadWAV") && all;
        all = library.bind(f.OpenAudio, "Mix_OpenAudio") && all;
        all = library.bind(f.Pause, "Mix_Pause") && all;
        all = library.bind(f.PauseMusic, "Mix_PauseMusic") && all;
        all = library.bind(f.PausedMusic, "Mix_PausedMusic") && all;
        all = library.bind(f.PlayChannel, "Mix_PlayChannel") && all;
        all = library.bind(f.PlayMusic, "Mix_PlayMusic") && all;
        all = library.bind(f.Playing, "Mix_Playing") && all;
        all = library.bind(f.PlayingMusic, "Mix_PlayingMusic") && all;
        all = library.bind(f.QuerySpec, "Mix_QuerySpec") && all;
        all = library.bind(f.QuickLoad_RAW, "Mix_QuickLoad_RAW") && all;
        all = library.bind(f.Quit, "Mix_Quit") && all;
        all = library.bind(f.Resume, "Mix_Resume") && all;
        all = library.bind(f.ResumeMusic, "Mix_ResumeMusic") && all;
        all = library.bind(f.SetPanning, "Mix_SetPanning") && all;
        all = library.bind(f.Volume, "Mix_Volume") && all;
        all = library.bind(f.VolumeChunk, "Mix_VolumeChunk") && all;
        all = library.bind(f.VolumeMusic, "Mix_VolumeMusic") && all;
        f.loaded = all;
        f.error = library.error();
        return f;
    }();
    return functions;
}

int pitchKey(float pitch) {
    float p = std::clamp(pitch, 0.5f, 2.0f);
    return static_cast<int>(std::lround(p * 100));
}

// Maps 0..1 to the mixer's 0..128 scale: 0.5 gives 64, and 1.7 is clamped to 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

// ALSA reports every device it fails to open on stderr (eight lines on a
// machine without a sound card) before SDL sees the failure. Its handler is
// replaced with one that says nothing, in the copy of the library SDL loads;
// the failure itself is logged once below.
void sayNothing(const char*, int, const char*, int, const char*, ...) {}

// Has to run before SDL opens the audio device, since the messages come during that step. With
// SDL_AUDIODRIVER set, the driver is chosen by hand and ALSA is left alone.
void quietAlsa() {
    if (std::getenv("SDL_AUDIODRIVER")) return;
    // RTLD_NOLOAD yields a handle only if the library is already in the process; otherwise the
    // next line loads it. Without ALSA there is nothing to silence.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&sayNothing);
    // Kept loaded: the handler must stay in place while SDL uses the library.
}

// The size test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Every early return leaves _open false, which turns the later calls into no-ops. The library
// checks come first because the steps after them call through the bound pointers.
SdlAudioBackend::SdlAudioBackend() {
    if (!mix().loaded) {
        logWarning("SdlAudioBackend: cannot load SDL_mixer (%s); sound is off", mix().error.c_str());
        return;
    }
    if (!sdl().loaded) {
        logWarning("SdlAudioBackend: cannot load SDL2 (%s); sound is off", sdl().error.c_str());
        return;
    }
    quietAlsa();
    // Audio may already have been started elsewhere in the program. _startedAudio records that it
    // was started here, so the destructor shuts down only what this object began.
    if (!sdl().WasInit(SDL_INIT_AUDIO)) {
        if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logWarning("SdlAudioBackend: no audio (%s); sound is off", sdl().GetError());
            return;
        }
        _startedAudio = true;
    }
    mix().Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logWarning("SdlAudioBackend: no sound device could be opened (%s); playing without sound", sdl().GetError());
        return;
    }
    _open = true;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may run at another rate, format or channel count than requested. The real values
    // are kept because resampling and effectDuration calculate with them.
    mix().QuerySpec(&frequency, &format, &channels);
    _frequency = frequency > 0 ? frequency : 44100;
    _format = format;
    _channelsOut = channels > 0 ? channels : 2;
    mix().AllocateChannels(kChannels);
}

// Takes things down in reverse: playback stops first so that no channel still reads a chunk, then
// chunks and music are freed, and only then are the device, the mixer and the audio subsystem
// closed.
SdlAudioBackend::~SdlAudioBackend() {
    if (_open) {
        mix().HaltChannel(-1);
        mix().HaltMusic();
    }
    for (auto& [key, effect] : _effects)
        if (effect.chunk) mix().FreeChunk(effect.chunk);
    for (auto& [path, music] : _music)
        if (music) mix().FreeMusic(music);
    if (_open) mix().CloseAudio();
    if (mix().loaded && sdl().loaded) mix().Quit();
    if (_startedAudio) sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

// For "click.aac" this tries "click.wav", "click.ogg" and "click.mp3" in that order, then
// "click.aac" itself. Other names are looked up as they are.
std::string SdlAudioBackend::resolve(const std::string& file) {
    FileUtils* fu = FileUtils::getInstance();
    if (endsWith(file, ".aac")) {
        std::string stem = file.substr(0, file.size() - 4);
        for (const char* ext : {".wav", ".ogg", ".mp3"}) {
            std::string found = fu->fullPathForFilename(stem + ext);
            if (!found.empty()) return found;
        }
    }
    return fu->fullPathForFilename(file);
}

// Expects an open device, because the mixer converts to the device format on loading. The returned
// chunk belongs to _effects and stays valid until freeEffectsOf or the destructor frees it.
Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& path, int pitchHundredths) {
    auto key = std::make_pair(path, pitchHundredths);
    auto it = _effects.find(key);
    if (it != _effects.end()) return it->second.chunk;
    if (pitchHundredths != 100) {
        // Other pitches are made from the copy at 100, which this call loads and caches if needed;
        // it recurses one level only.
        Mix_Chunk* original = chunkFor(path, 100);
        if (!original) return nullptr;
        // Samples taken as if recorded at rate * pitch, converted back to the
        // device rate: played faster and higher (or slower and lower).
        int from = static_cast<int>(std::lround(static_cast<double>(_frequency) * pitchHundredths / 100.0));
        // Only the rate differs between input and output. At pitch 150 and a 44100 device the
        // source counts as 66150, so the result has two thirds of the samples.
        SDL_AudioStream* stream = sdl().NewAudioStream(_format, static_cast<Uint8>(_channelsOut), from, _format,
                                                     static_cast<Uint8>(_channelsOut), _frequency);
        // From here on a failed conversion falls back to the original pitch. That result is not
        // cached under the key, so the next play tries again.
        if (!stream) {
            logWarning("SdlAudioBackend: cannot change the pitch of \"%s\": %s", path.c_str(), sdl().GetError());
            return original;
        }
        sdl().AudioStreamPut(stream, original->abuf, static_cast<int>(original->alen));
        // The converter holds back some samples while it expects more input; flushing releases
        // them, so the end of the sound is not lost.
        sdl().AudioStreamFlush(stream);
        Effect effect;
        effect.samples.resize(static_cast<std::size_t>(sdl().AudioStreamAvailable(stream)));
        int got = effect.samples.empty()
                      ? 0
                      : sdl().AudioStreamGet(stream, effect.samples.data(), static_cast<int>(effect.samples.size()));
        sdl().FreeAudioStream(stream);
        if (got <= 0) return original;
        effect.samples.resize(static_cast<std::size_t>(got));
        // The chunk points into the samples vector instead of copying it, so both live in one
        // Effect. Moving the Effect into the map keeps the vector's buffer where it is, and the
        // pointer stays good.
        effect.chunk = mix().QuickLoad_RAW(effect.samples.data(), static_cast<Uint32>(effect.samples.size()));
        if (!effect.chunk) return original;
        mix().VolumeChunk(effect.chunk, MIX_MAX_VOLUME);
        Mix_Chunk* chunk = effect.chunk;
        _effects.emplace(key, std::move(effect));
        return chunk;
    }
    Mix_Chunk* chunk = mix().LoadWAV(path.c_str());
    if (!chunk) {
        logWarning("SdlAudioBackend: cannot load \"%s\": %s", path.c_str(), sdl().GetError());
        return nullptr;
    }
    Effect effect;
    effect.chunk = chunk;
    _effects.emplace(key, std::move(effect));
    return chunk;
}

// Loads a path once and keeps it. A failure is not stored, so a later call tries the file again.
Mix_Music* SdlAudioBackend::musicFor(const std::string& path) {
    auto it = _music.find(path);
    if (it != _music.end()) return it->second;
    Mix_Music* music = mix().LoadMUS(path.c_str());
    if (!music) {
        logWarning("SdlAudioBackend: cannot load music \"%s\": %s", path.c_str(), sdl().GetError());
        return nullptr;
    }
    _music[path] = music;
    return music;
}

double SdlAudioBackend::effectDuration(const std::string& file, float pitch) {
    if (!_open) return 0;
    std::string path = resolve(file);
    if (path.empty()) return 0;
    Mix_Chunk* chunk = chunkFor(path, pitchKey(pitch));
    if (!chunk) return 0;
    // For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes, so 176400 bytes are 44100 frames, or one
    // second at 44100. A resampled chunk already has its changed length, so pitch needs no further
    // factor.
    int bytesPerFrame = SDL_AUDIO_BITSIZE(_format) / 8 * _channelsOut;
    return bytesPerFrame > 0 ? static_cast<double>(chunk->alen) / bytesPerFrame / _frequency : 0;
}

// ---- music ------------------------------------------------------------------

void SdlAudioBackend::playMusic(const std::string& file, bool loop) {
    if (!_open) return;
    std::string path = resolve(file);
    if (path.empty()) {
        logWarning("SdlAudioBackend: music \"%s\" not found", file.c_str());
        return;
    }
    // Loaded before the halt below, so a missing or unreadable file leaves the current music
    // playing.
    Mix_Music* music = musicFor(path);
    if (!music) return;
    mix().HaltMusic();
    mix().VolumeMusic(mixVolume(_musicVolume));
    // For music -1 repeats without end and 1 plays once; effects count differently, with 0 for
    // once.
    if (mix().PlayMusic(music, loop ? -1 : 1) != 0) {
        logWarning("SdlAudioBackend: cannot play music \"%s\": %s", file.c_str(), sdl().GetError());
        return;
    }
    _current = music;
    _currentPath = path;
}

void SdlAudioBackend::stopMusic(bool releaseData) {
    if (!_open) return;
    mix().HaltMusic();
    // Only the current piece is released; other loaded music stays cached. Its map entry goes as
    // well, or musicFor would later return a freed pointer.
    if (releaseData && _current) {
        mix().FreeMusic(_current);
        _music.erase(_currentPath);
    }
    _current = nullptr;
    _currentPath.clear();
}

void SdlAudioBackend::pauseMusic() {
    if (_open) mix().PauseMusic();
}

void SdlAudioBackend::resumeMusic() {
    if (_open) mix().ResumeMusic();
}

// The mixer still counts paused music as playing, hence the second test.
bool SdlAudioBackend::isMusicPlaying() const { return _open && mix().PlayingMusic() && !mix().PausedMusic(); }

void SdlAudioBackend::setMusicVolume(float volume) {
    // Stored even without a device; playMusic applies the stored value at each start.
    _musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (_open) mix().VolumeMusic(mixVolume(_musicVolume));
}

void SdlAudioBackend::preloadMusic(const std::string& file) {
    if (!_open) return;
    std::string path = resolve(file);
    if (path.empty()) {
        logWarning("SdlAudioBackend: music \"%s\" not found", file.c_str());
        return;
    }
    musicFor(path);
}

// ---- effects ----------------------------------------------------------------

int SdlAudioBackend::channelOf(unsigned id) const {
    // Unused slots hold 0, so 0 must not match. Without a device all slots stay 0, and the
    // comparison fails before the mixer is called; that is why the callers need no _open check.
    if (id == 0) return -1;
    for (int c = 0; c < kChannels; ++c)
        if (_channelIds[c] == id && mix().Playing(c)) return c;
    return -1;
}

void SdlAudioBackend::applyVolume(int channel) {
    // The overall volume and the effect's own gain multiply: 0.5 and 0.5 give 0.25, which is 32 of
    // 128.
    mix().Volume(channel, mixVolume(_effectsVolume * _channelGain[channel]));
}

unsigned SdlAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (!_open) return 0;
    std::string path = resolve(file);
    if (path.empty()) {
        logWarning("SdlAudioBackend: sound \"%s\" not found", file.c_str());
        return 0;
    }
    Mix_Chunk* chunk = chunkFor(path, pitchKey(pitch));
    if (!chunk) return 0;
    // Channel -1 asks for the first free one. The volume and pan can be set only afterwards, when
    // the channel is known.
    int channel = mix().PlayChannel(-1, chunk, loop ? -1 : 0);
    // The per-channel arrays have kChannels entries, so a channel beyond them is halted rather
    // than tracked.
    if (channel < 0 || channel >= kChannels) {
        if (channel >= kChannels) mix().HaltChannel(channel);
        return 0;  // every channel busy: this effect is dropped
    }
    // Must be stored before applyVolume, which reads it; otherwise the gain of the channel's
    // previous effect would apply.
    _channelGain[channel] = std::clamp(gain, 0.0f, 1.0f);
    applyVolume(channel);
    float p = std::clamp(pan, -1.0f, 1.0f);
    // Panning only lowers the far side: pan 0 gives 255 and 255, pan 0.5 gives 128 left and 255
    // right, pan -1 gives 255 and 0.
    auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 - p)));
    auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1 + p)));
    mix().SetPanning(channel, left, right);
    // Ids count up; when the counter wraps to 0 it steps on to 1, because 0 means failure to the
    // caller.
    if (++_nextId == 0) ++_nextId;
    _channelIds[channel] = _nextId;
    return _nextId;
}

void SdlAudioBackend::stopEffect(unsigned id) {
    int channel = channelOf(id);
    if (channel >= 0) mix().HaltChannel(channel);
}

void SdlAudioBackend::pauseEffect(unsigned id) {
    int channel = channelOf(id);
    if (channel >= 0) mix().Pause(channel);
}

void SdlAudioBackend::resumeEffect(unsigned id) {
    int channel = channelOf(id);
    if (channel >= 0) mix().Resume(channel);
}

void SdlAudioBackend::stopAllEffects() {
    // Channel -1 addresses all channels at once, here and in the pause and resume calls below.
    if (_open) mix().HaltChannel(-1);
}

void SdlAudioBackend::pauseAllEffects() {
    if (_open) mix().Pause(-1);
}

void SdlAudioBackend::resumeAllEffects() {
    if (_open) mix().Resume(-1);
}

void SdlAudioBackend::setEffectsVolume(float volume) {
    _effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!_open) return;
    // Running effects change at once, each with its own gain. Idle channels can be skipped because
    // playEffect sets the volume on every start.
    for (int c = 0; c < kChannels; ++c)
        if (mix().Playing(c)) applyVolume(c);
}

void SdlAudioBackend::preloadEffect(const std::string& file) {
    if (!_open) return;
    std::string path = resolve(file);
    if (path.empty()) {
        logWarning("SdlAudioBackend: sound \"%s\" not found", file.c_str());
        return;
    }
    // Loads the original pitch only; other pitches are made from it when first played.
    chunkFor(path, 100);
}

// Removes every pitch of a path, since the map key is the path together with the pitch.
void SdlAudioBackend::freeEffectsOf(const std::string& path) {
    for (auto it = _effects.begin(); it != _effects.end();) {
        if (it->first.first != path) {
            ++it;
            continue;
        }
        // A chunk still playing must be stopped before it is freed.
        for (int c = 0; c < kChannels; ++c)
            if (mix().Playing(c) && mix().GetChunk(c) == it->second.chunk) mix().HaltChannel(c);
        // Freed before the entry is erased, because a resampled chunk points into samples that the
        // erase destroys.
        mix().FreeChunk(it->second.chunk);
        it = _effects.erase(it);
    }
}

void SdlAudioBackend::unloadEffect(const std::string& file) {
    if (!_open) return;
    std::string path = resolve(file);
    if (!path.empty()) freeEffectsOf(path);
}

}  // namespace engine
