/*
 * Turns each call into a list entry and keeps just enough state to answer whether music is
 * playing. Played effects, other effect calls and music calls go to three separate lists, so order
 * is kept within a list but not between them. Volume changes update a value and leave no entry.
 */
#include "engine/audio/RecordingAudioBackend.h"

namespace engine {

std::vector<std::string> RecordingAudioBackend::effectNames() const {
    std::vector<std::string> names;
    names.reserve(_effects.size());
    for (const Effect& e : _effects) names.push_back(e.name);
    return names;
}

// _lastId is kept too: after two effects and a clear, the next effect gets id 3, so ids from
// before the clear are not reused.
void RecordingAudioBackend::clear() {
    _effects.clear();
    _effectCalls.clear();
    _musicCalls.clear();
}

void RecordingAudioBackend::playMusic(const std::string& file, bool loop) {
    _musicCalls.push_back("play " + file + (loop ? " loop" : " once"));
    _currentMusic = file;
    _musicPlaying = true;
    // A new track starts unpaused even if the previous one was paused.
    _musicPaused = false;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
    _musicCalls.push_back(releaseData ? "stop release" : "stop");
    _currentMusic.clear();
    _musicPlaying = false;
    _musicPaused = false;
}

void RecordingAudioBackend::pauseMusic() {
    _musicCalls.push_back("pause");
    // The call is recorded even with no music, but the flag changes only while a track is active.
    if (_musicPlaying) _musicPaused = true;
}

void RecordingAudioBackend::resumeMusic() {
    _musicCalls.push_back("resume");
    _musicPaused = false;
}

void RecordingAudioBackend::preloadMusic(const std::string& file) { _musicCalls.push_back("preload " + file); }

unsigned RecordingAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // Ids start at 1, as the counter is raised before use.
    _effects.push_back(Effect{file, loop, pitch, pan, gain, ++_lastId});
    return _lastId;
}

// Stopping records text only; the entry in _effects stays, and the id is not checked.
void RecordingAudioBackend::stopEffect(unsigned id) { _effectCalls.push_back("stop " + std::to_string(id)); }
void RecordingAudioBackend::pauseEffect(unsigned id) { _effectCalls.push_back("pause " + std::to_string(id)); }
void RecordingAudioBackend::resumeEffect(unsigned id) { _effectCalls.push_back("resume " + std::to_string(id)); }
void RecordingAudioBackend::stopAllEffects() { _effectCalls.push_back("stopAll"); }
void RecordingAudioBackend::pauseAllEffects() { _effectCalls.push_back("pauseAll"); }
void RecordingAudioBackend::resumeAllEffects() { _effectCalls.push_back("resumeAll"); }
void RecordingAudioBackend::preloadEffect(const std::string& file) { _effectCalls.push_back("preload " + file); }
void RecordingAudioBackend::unloadEffect(const std::string& file) { _effectCalls.push_back("unload " + file); }

}  // namespace engine
