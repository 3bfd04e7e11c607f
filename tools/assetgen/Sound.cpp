/*
 * Builds the game's music and sound effects from arithmetic alone and packs samples into WAV data.
 * synthesise picks a recipe by the entry's art value; the recipe mixes tones, noise and pitch
 * glides into a Track, and finish then scales the mix to a set peak, so the gains within a recipe
 * only matter relative to each other. finish must come last, as sounds added after it would escape
 * the scaling. The noise is seeded with fixed numbers, so each run gives the same samples. wavFile
 * is a separate step that turns finished samples into 16-bit mono bytes.
 */
#include "tools/assetgen/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {

namespace {
constexpr float kTau = static_cast<float>(2 * M_PI);
constexpr float kRate = static_cast<float>(kSampleRate);

// A small shift-and-xor random generator, so the noise doesn't depend on the standard library's.
class Noise {
public:
    // A state of 0 would stay 0 for ever under the shifts and xors, so that seed is replaced by 1.
    explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // Keeps the low 24 bits, which a float holds exactly, and maps them to -1 up to just under
        // 1: 0 gives -1 and 0x800000 gives 0.
        return (s_ & 0xFFFFFF) / static_cast<float>(0x800000) - 1.0f;
    }

private:
    uint32_t s_;
};

// A one-pole filter. y carries over from sample to sample, so each sound needs a fresh one, and
// samples must be fed in order.
struct LowPass {
    float y = 0;
    float step(float x, float cutoff) {
        // The share of the gap to the input closed in one sample. It is worked out anew on each
        // call, so the cutoff may move during a sound. It stays below 1, so the filter can't
        // overshoot.
        float a = 1 - std::exp(-kTau * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// Twelve semitones double the pitch: 0 gives 440, 12 gives 880 and -24 gives 110.
float note(float semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

// A buffer that sounds are mixed into; with wrap set, tails past the end come
// round to the start so the buffer loops without a click.
struct Track {
    std::vector<float> s;
    bool wrap = false;
    explicit Track(float seconds, bool loop = false) : s(static_cast<size_t>(seconds * kRate), 0.0f), wrap(loop) {}
    // Adds to what is there, so sounds overlap. Past the end a plain track drops the sample; a
    // looping one of 100 samples puts index 105 at 5.
    void add(size_t i, float v) {
        if (i < s.size()) s[i] += v;
        else if (wrap && !s.empty()) s[i % s.size()] += v;
    }
};

// A tone with an attack and exponential decay; harmonics weights 1, h2, h3.
void tone(Track& t, float start, float dur, float freq, float gain, float decay, float h2 = 0, float h3 = 0,
          float vibrato = 0) {
    size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    float phase = 0;
    for (size_t k = 0; k < n; ++k) {
        float tt = k / kRate;
        // Rises over 5 ms, then falls to about 0.37 of its level in each stretch of decay seconds.
        // Starting from 0 avoids a click.
        float env = std::min(1.0f, tt / 0.005f) * std::exp(-tt / decay);
        // Over the last 20 ms this falls in a straight line to 0, so a note that is still sounding
        // isn't cut off.
        float rel = k + kRate * 0.02f > n ? (n - k) / (kRate * 0.02f) : 1.0f;
        float f = freq * (1 + vibrato * std::sin(kTau * 5.5f * tt));
        // The phase is summed step by step because the frequency can change. Working it out as
        // frequency times time would make the wave jump whenever the vibrato moved. The harmonics
        // use multiples of the same phase and so stay in step.
        phase += kTau * f / kRate;
        float v = std::sin(phase) + h2 * std::sin(2 * phase) + h3 * std::sin(3 * phase);
        t.add(i0 + k, gain * env * rel * v);
    }
}

// A brassy note: a band-limited saw through a low-pass that opens with the attack.
void brass(Track& t, float start, float dur, float freq, float gain) {
    size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    LowPass lp;
    float phase = 0;
    for (size_t k = 0; k < n; ++k) {
        float tt = k / kRate;
        float env = std::min(1.0f, tt / 0.03f) * (k + kRate * 0.06f > n ? (n - k) / (kRate * 0.06f) : 1.0f);
        float f = freq * (1 + 0.004f * std::sin(kTau * 5 * tt));
        phase += kTau * f / kRate;
        float v = 0;
        // The first eight terms of a sawtooth. Stopping there keeps the highest partial at eight
        // times the note's pitch.
        for (int h = 1; h <= 8; ++h) v += std::sin(h * phase) / h;
        // The cutoff climbs from 600 to 3200 over the first 80 ms, so the note starts dull and
        // brightens, as a blown one does.
        t.add(i0 + k, gain * env * lp.step(v, 600 + 2600 * std::min(1.0f, tt / 0.08f)));
    }
}

// A noise burst through a low-pass whose cutoff falls from c0 to c1.
void noiseBurst(Track& t, float start, float dur, float gain, float decay, float c0, float c1, uint32_t seed,
                float attack = 0.002f) {
    size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    Noise nz(seed);
    LowPass lp, lp2;
    for (size_t k = 0; k < n; ++k) {
        float tt = k / kRate;
        float env = std::min(1.0f, tt / attack) * std::exp(-tt / decay);
        // Falls by equal ratios, not equal steps: from 5000 to 2500 it is about 3536 half way.
        // Both cutoffs must be above 0 for this, and so must attack, which is divided by above.
        float cut = c0 * std::pow(c1 / c0, static_cast<float>(k) / n);
        // Two filters in a row cut the high end more steeply than one would.
        t.add(i0 + k, gain * env * lp2.step(lp.step(nz.next(), cut), cut));
    }
}

// A sine whose pitch glides from f0 to f1.
void sweep(Track& t, float start, float dur, float f0, float f1, float gain, float decay) {
    size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
    float phase = 0;
    for (size_t k = 0; k < n; ++k) {
        float tt = k / kRate;
        // Glides by equal ratios, which the ear hears as an even slide: 120 to 45 passes about 73
        // half way. Both ends must be above 0.
        float f = f0 * std::pow(f1 / f0, static_cast<float>(k) / n);
        phase += kTau * f / kRate;
        float env = std::min(1.0f, tt / 0.003f) * std::exp(-tt / decay);
        t.add(i0 + k, gain * env * std::sin(phase));
    }
}

// High, short noise: a hi-hat.
void hat(Track& t, float start, float gain, uint32_t seed) {
    size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(0.05f * kRate);
    Noise nz(seed);
    LowPass lp;
    for (size_t k = 0; k < n; ++k) {
        float x = nz.next();
        // Taking the low-passed part away from the noise leaves only the high part.
        float hp = x - lp.step(x, 6000);
        t.add(i0 + k, gain * std::exp(-(k / kRate) / 0.012f) * hp);
    }
}

void kick(Track& t, float start, float gain) { sweep(t, start, 0.3f, 120, 45, gain, 0.09f); }
// A noise rattle with a short 190 Hz tone at half its gain as the drum's body.
void snare(Track& t, float start, float gain, uint32_t seed) {
    noiseBurst(t, start, 0.2f, gain, 0.05f, 5000, 2500, seed);
    tone(t, start, 0.1f, 190, gain * 0.5f, 0.03f);
}

// Scales the whole track so its loudest sample, up or down, equals peak. A silent track is left
// alone, which avoids dividing by 0. Looping tracks get no fade, since that would leave a dip at
// the join.
std::vector<float> finish(Track& t, float peak) {
    float m = 0;
    for (float v : t.s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : t.s) v *= peak / m;
    if (!t.wrap) {
        // Short fades so no effect starts or ends with a click.
        size_t f = std::min<size_t>(t.s.size() / 4, static_cast<size_t>(0.004f * kRate));
        // Works back from the end: the last sample is multiplied by 0, the one before by 1 / f,
        // and so on. The fade is 4 ms, or a quarter of a very short track.
        for (size_t k = 0; k < f; ++k) t.s[t.s.size() - 1 - k] *= static_cast<float>(k) / f;
    }
    return t.s;
}

std::vector<float> titleMusic() {
    // A slow march in A minor: 16 beats at 120 per minute, 8 seconds, looping.
    const float beat = 0.5f;
    Track t(16 * beat, true);
    // Semitones from A4, one for each beat: -24 is A2 at 110 Hz, -28 is F2, -26 is G2 and -29 is
    // E2.
    const int bass[16] = {-24, -24, -24, -24, -28, -28, -26, -26, -24, -24, -24, -24, -29, -29, -28, -28};
    for (int b = 0; b < 16; ++b) {
        float at = b * beat;
        if (b % 2 == 0) kick(t, at, 0.8f);
        // Falls on the last quarter of each beat. The one in beat 15 starts at 7.875 s and lasts
        // 0.2 s, so its tail wraps to the start of the loop. The seeds differ from hit to hit so
        // they don't sound stamped out.
        snare(t, at + beat * 0.75f, 0.18f, 100 + b);
        // Every fourth beat gets two more hits, which makes a short roll into the next bar.
        if (b % 4 == 3) {
            snare(t, at + beat * 0.25f, 0.22f, 200 + b);
            snare(t, at + beat * 0.5f, 0.26f, 300 + b);
        }
        tone(t, at, beat * 0.95f, note(static_cast<float>(bass[b])), 0.35f, 0.35f, 0.4f, 0.2f);
    }
    struct N {
        float at, len;
        int semi;
    } melody[] = {{0, 1.5f, 0},  {1.5f, 0.5f, 3},  {2, 1, 7},   {3, 1, 5},   {4, 1, 3},  {5, 0.5f, 2},
                  {5.5f, 0.5f, 3}, {6, 2, 0},      {8, 1.5f, 7}, {9.5f, 0.5f, 8}, {10, 1, 7}, {11, 1, 5},
                  {12, 1, 3},    {13, 1, 2},       {14, 2, -2}};
    // Start and length are in beats and are turned into seconds here. Playing 0.95 of the length
    // leaves a small gap between notes.
    for (auto& m : melody) brass(t, m.at * beat, m.len * beat * 0.95f, note(static_cast<float>(m.semi)), 0.22f);
    return finish(t, 0.7f);
}

std::vector<float> battleMusic() {
    // Driving battle loop in E minor: 16 beats at 140 per minute.
    const float beat = 60.0f / 140.0f;
    Track t(16 * beat, true);
    const int riff[8] = {-29, -29, -17, -29, -26, -29, -24, -22};
    for (int b = 0; b < 16; ++b) {
        float at = b * beat;
        kick(t, at, 0.9f);
        if (b % 2 == 1) snare(t, at, 0.45f, 400 + b);
        for (int e = 0; e < 2; ++e) hat(t, at + e * beat / 2, 0.18f, 500 + b * 2 + e);
        for (int s = 0; s < 4; ++s) {
            // Four notes to a beat, so the eight-note riff repeats every two beats: beat 3, note 2
            // is 14 % 8 = 6, which is -24. Beats 8 to 11 are raised by three semitones for a lift
            // in the third bar.
            int semi = riff[(b * 4 + s) % 8] + (b >= 8 && b < 12 ? 3 : 0);
            tone(t, at + s * beat / 4, beat / 4 * 0.9f, note(static_cast<float>(semi)), 0.28f, 0.08f, 0.5f, 0.3f);
        }
    }
    // The root of one chord for each bar. The steps 0, 3 and 7 added below make each a minor
    // chord, struck on the bar's first beat.
    const int stabs[4] = {-5, -2, -7, -4};
    for (int bar = 0; bar < 4; ++bar)
        for (int v : {0, 3, 7}) brass(t, bar * 4 * beat, beat * 0.6f, note(static_cast<float>(stabs[bar] + v)), 0.12f);
    return finish(t, 0.7f);
}

}  // namespace

// Each recipe sets its track's length first, and whatever runs past that is dropped, so a longer
// sound needs a longer track. An art value that isn't a sound gives an empty buffer.
std::vector<float> synthesise(const Asset& a) {
    switch (a.art) {
    case Art::MusicTitle: return titleMusic();
    case Art::MusicBattle: return battleMusic();
    case Art::Click: {
        Track t(0.06f);
        tone(t, 0, 0.05f, 1800, 0.6f, 0.008f, 0.3f);
        noiseBurst(t, 0, 0.01f, 0.5f, 0.002f, 8000, 4000, 7);
        return finish(t, 0.8f);
    }
    case Art::Kill: {
        Track t(0.5f);
        sweep(t, 0, 0.3f, 180, 55, 0.8f, 0.1f);
        noiseBurst(t, 0, 0.12f, 0.6f, 0.03f, 3000, 600, 11);
        // A short grunt: a falling, buzzy voice.
        size_t n = static_cast<size_t>(0.3f * kRate);
        LowPass lp;
        float phase = 0;
        for (size_t k = 0; k < n; ++k) {
            float tt = k / kRate;
            float f = 150 - 60 * tt / 0.3f;
            phase += kTau * f / kRate;
            // A sawtooth from -1 to 1 made from the phase counted in turns: 0.25 turns gives 0.5
            // and 0.75 turns gives -0.5.
            float saw = 2 * (phase / kTau - std::floor(phase / kTau + 0.5f));
            float env = std::min(1.0f, tt / 0.02f) * std::exp(-tt / 0.12f);
            // Starts 0.04 s in, after the thump. It ends at 0.34 s, within the half-second track.
            t.add(static_cast<size_t>(0.04f * kRate) + k, 0.5f * env * lp.step(saw, 900));
        }
        return finish(t, 0.85f);
    }
    case Art::Grenade: {
        Track t(1.3f);
        noiseBurst(t, 0, 1.3f, 1.0f, 0.35f, 3500, 150, 21);
        sweep(t, 0, 0.9f, 70, 32, 0.9f, 0.3f);
        noiseBurst(t, 0.05f, 0.2f, 0.3f, 0.05f, 6000, 2000, 22);
        return finish(t, 0.9f);
    }
    case Art::ShieldHit: {
        Track t(0.6f);
        noiseBurst(t, 0, 0.03f, 0.5f, 0.008f, 7000, 3000, 31);
        // The pitches aren't whole multiples of the lowest one, which makes the ring metallic, and
        // the higher ones die away sooner, as in struck metal.
        for (auto [f, d] : {std::pair{1220.0f, 0.25f}, {1870.0f, 0.18f}, {2650.0f, 0.12f}, {3310.0f, 0.09f}})
            tone(t, 0, 0.6f, f, 0.3f, d);
        return finish(t, 0.8f);
    }
    case Art::LifeLost: {
        Track t(0.65f);
        noiseBurst(t, 0, 0.2f, 1.0f, 0.05f, 5000, 800, 41);
        sweep(t, 0, 0.15f, 150, 60, 0.7f, 0.05f);
        // The ricochet's whine.
        size_t n = static_cast<size_t>(0.45f * kRate);
        float phase = 0;
        for (size_t k = 0; k < n; ++k) {
            float tt = k / kRate;
            // Falls from 3400 to 1300 Hz by equal ratios, with a 1 percent wobble 30 times a
            // second.
            float f = 3400 * std::pow(1300.0f / 3400.0f, tt / 0.45f) * (1 + 0.01f * std::sin(kTau * 30 * tt));
            phase += kTau * f / kRate;
            float env = std::min(1.0f, tt / 0.01f) * std::exp(-tt / 0.16f);
            t.add(static_cast<size_t>(0.08f * kRate) + k, 0.35f * env * std::sin(phase));
        }
        return finish(t, 0.85f);
    }
    case Art::Blast: {
        Track t(2.3f);
        // A rising whoosh, then a long deep blast.
        size_t n = static_cast<size_t>(0.5f * kRate);
        Noise nz(51);
        LowPass lp;
        for (size_t k = 0; k < n; ++k) {
            float tt = k / kRate;
            // Volume and cutoff rise together, reaching 0.4 and 4000 at 0.5 s, which is when the
            // blast below begins.
            t.add(k, 0.4f * (tt / 0.5f) * lp.step(nz.next(), 200 + 3800 * tt / 0.5f));
        }
        noiseBurst(t, 0.5f, 1.8f, 1.0f, 0.6f, 4000, 100, 52);
        sweep(t, 0.5f, 1.6f, 60, 25, 1.0f, 0.5f);
        noiseBurst(t, 0.55f, 1.2f, 0.4f, 0.5f, 400, 80, 53, 0.1f);
        return finish(t, 0.9f);
    }
    case Art::CoinDing: {
        Track t(0.45f);
        tone(t, 0, 0.1f, 988, 0.5f, 0.08f, 0.2f, 0.1f);
        tone(t, 0.08f, 0.37f, 1319, 0.6f, 0.12f, 0.2f, 0.1f);
        return finish(t, 0.8f);
    }
    case Art::PowerUp: {
        Track t(0.7f);
        const int semis[] = {3, 7, 10, 15};
        // A rising C major chord, C5, E5, G5 and C6. Notes last 0.25 s but start 0.09 s apart, so
        // they overlap.
        for (int i = 0; i < 4; ++i) tone(t, i * 0.09f, 0.25f, note(static_cast<float>(semis[i])), 0.4f, 0.1f, 0.3f, 0.2f);
        sweep(t, 0, 0.55f, 400, 1600, 0.15f, 0.4f);
        return finish(t, 0.8f);
    }
    case Art::Purchase: {
        Track t(0.8f);
        noiseBurst(t, 0, 0.05f, 0.6f, 0.01f, 6000, 3000, 61);
        tone(t, 0.04f, 0.7f, 2093, 0.4f, 0.2f, 0.1f);
        tone(t, 0.12f, 0.68f, 2637, 0.4f, 0.25f, 0.1f);
        return finish(t, 0.8f);
    }
    case Art::Fanfare: {
        Track t(2.4f);
        struct N {
            float at, len;
            int semi;
        } notes[] = {{0, 0.14f, -2}, {0.16f, 0.14f, 3}, {0.32f, 0.14f, 7}, {0.48f, 0.5f, 10},
                     {1.0f, 0.16f, 7}, {1.18f, 1.1f, 15}};
        for (auto& n : notes) brass(t, n.at, n.len, note(static_cast<float>(n.semi)), 0.35f);
        // These two join the last note of the list, at the same start and length, to make a full
        // closing chord.
        brass(t, 1.18f, 1.1f, note(10), 0.2f);
        brass(t, 1.18f, 1.1f, note(7), 0.2f);
        kick(t, 1.18f, 0.4f);
        noiseBurst(t, 1.18f, 1.1f, 0.15f, 0.4f, 9000, 5000, 71);
        return finish(t, 0.85f);
    }
    case Art::Chime: {
        Track t(1.6f);
        const int semis[] = {15, 19, 22, 27};
        for (int i = 0; i < 4; ++i)
            tone(t, i * 0.06f, 1.5f - i * 0.06f, note(static_cast<float>(semis[i])), 0.3f, 0.5f, 0.15f, 0.05f);
        return finish(t, 0.75f);
    }
    default:
        return {};
    }
}

// Builds the whole file in memory as one channel of 16-bit samples. The numbers are written low
// byte first by shifting, so the result doesn't depend on the machine's byte order.
std::string wavFile(const std::vector<float>& samples, int sampleRate) {
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out += "RIFF";
    // Counts everything after this field: the 36 header bytes still to come and the samples.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(sampleRate));
    // Bytes per second: one channel of two bytes for each sample.
    u32(static_cast<uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (float v : samples) {
        // Limits the value first, because a sample beyond 1 would wrap round to the opposite sign
        // in 16 bits. Then 0.5 becomes 16384, and -1 becomes -32767, so both directions scale
        // alike.
        float c = std::clamp(v, -1.0f, 1.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767))));
    }
    return out;
}

}  // namespace assetgen
