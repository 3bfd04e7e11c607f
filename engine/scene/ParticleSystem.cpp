#include "engine/scene/ParticleSystem.h"

#include <climits>
#include <cstddef>

#include "engine/app/Director.h"
#include "engine/app/Scheduler.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/PropertyList.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

float number(const ValueMap& map, const std::string& key, float fallback = 0) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second.asFloat();
}
float numberEither(const ValueMap& map, const std::string& key, const std::string& other) {
    auto it = map.find(key);
    if (it != map.end()) return it->second.asFloat();
    return number(map, other);
}
// The keys read from a particle list, made once: most are too long for a
// string's inline room, and a system is made for every bomb.
struct Keys {
    const std::string maxParticles{"maxParticles"};
    const std::string duration{"duration"};
    const std::string blendFuncSource{"blendFuncSource"};
    const std::string blendFuncDestination{"blendFuncDestination"};
    const std::string startColorRed{"startColorRed"};
    const std::string startColorGreen{"startColorGreen"};
    const std::string startColorBlue{"startColorBlue"};
    const std::string startColorAlpha{"startColorAlpha"};
    const std::string startColorVarianceRed{"startColorVarianceRed"};
    const std::string startColorVarianceGreen{"startColorVarianceGreen"};
    const std::string startColorVarianceBlue{"startColorVarianceBlue"};
    const std::string startColorVarianceAlpha{"startColorVarianceAlpha"};
    const std::string finishColorRed{"finishColorRed"};
    const std::string finishColorGreen{"finishColorGreen"};
    const std::string finishColorBlue{"finishColorBlue"};
    const std::string finishColorAlpha{"finishColorAlpha"};
    const std::string finishColorVarianceRed{"finishColorVarianceRed"};
    const std::string finishColorVarianceGreen{"finishColorVarianceGreen"};
    const std::string finishColorVarianceBlue{"finishColorVarianceBlue"};
    const std::string finishColorVarianceAlpha{"finishColorVarianceAlpha"};
    const std::string startParticleSize{"startParticleSize"};
    const std::string startParticleSizeVariance{"startParticleSizeVariance"};
    const std::string finishParticleSize{"finishParticleSize"};
    const std::string finishParticleSizeVariance{"finishParticleSizeVariance"};
    const std::string sourcePositionVariancex{"sourcePositionVariancex"};
    const std::string sourcePositionVariancey{"sourcePositionVariancey"};
    const std::string angle{"angle"};
    const std::string angleVariance{"angleVariance"};
    const std::string rotationStart{"rotationStart"};
    const std::string rotationStartVariance{"rotationStartVariance"};
    const std::string rotationEnd{"rotationEnd"};
    const std::string rotationEndVariance{"rotationEndVariance"};
    const std::string particleLifespan{"particleLifespan"};
    const std::string particleLifespanVariance{"particleLifespanVariance"};
    const std::string emitterType{"emitterType"};
    const std::string positionType{"positionType"};
    const std::string gravityx{"gravityx"};
    const std::string gravityy{"gravityy"};
    const std::string speed{"speed"};
    const std::string speedVariance{"speedVariance"};
    const std::string radialAcceleration{"radialAcceleration"};
    const std::string tangentialAcceleration{"tangentialAcceleration"};
    const std::string maxRadius{"maxRadius"};
    const std::string maxRadiusVariance{"maxRadiusVariance"};
    const std::string minRadius{"minRadius"};
    const std::string minRadiusVariance{"minRadiusVariance"};
    const std::string rotatePerSecond{"rotatePerSecond"};
    const std::string rotatePerSecondVariance{"rotatePerSecondVariance"};
    const std::string radialAccelVariance{"radialAccelVariance"};
    const std::string radialAccelerationVariance{"radialAccelerationVariance"};
    const std::string tangentialAccelVariance{"tangentialAccelVariance"};
    const std::string tangentialAccelerationVariance{"tangentialAccelerationVariance"};
    const std::string emissionRate{"emissionRate"};
    const std::string textureFileName{"textureFileName"};
};
const Keys& keys() {
    static const Keys* k = new Keys();  // never destroyed: systems may be made during exit
    return *k;
}
float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// A whole number from a file's number: NaN reads as 0 and values beyond the
// int range as its ends (a plain cast of those is undefined).
int wholeNumber(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(v);
}
// More particles than any effect uses; a file asking for more gets this many
// instead of an allocation that ends the game.
constexpr int kMostParticles = 100000;
constexpr float kDegToRad = static_cast<float>(M_PI / 180.0);
}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return engine::create(new ParticleSystem(), &ParticleSystem::initWithFile, plistFile);
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int maxParticles) {
    return engine::create(new ParticleSystem(), &ParticleSystem::initWithTotalParticles, maxParticles);
}

ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithTotalParticles(int maxParticles) {
    if (maxParticles < 0) maxParticles = 0;
    _rng = randomSource().nextParticleStream();
    _totalParticles = maxParticles;
    _particles.assign(static_cast<std::size_t>(maxParticles), Particle{});
    _everAccelerated = _everTangential = false;
    _particleCount = 0;
    _active = true;
    _elapsed = 0;
    _emitCounter = 0;
    refreshIdle();
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (full.empty()) {
        logWarning("ParticleSystem: \"%s\" not found", plistFile.c_str());
        return false;
    }
    const std::shared_ptr<const ValueMap> dict = PropertyList::readSharedDictionary(full);
    if (dict->empty()) return false;
    auto slash = full.find_last_of('/');
    return initWithDictionary(*dict, slash == std::string::npos ? "" : full.substr(0, slash + 1));
}

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& baseDir) {
    const Keys& K = keys();
    int maxParticles = wholeNumber(number(d, K.maxParticles));
    if (maxParticles > kMostParticles) {
        logWarning("ParticleSystem: the file asks for %d particles; it gets %d", maxParticles, kMostParticles);
        maxParticles = kMostParticles;
    }
    if (!initWithTotalParticles(maxParticles)) return false;

    _duration = number(d, K.duration, DURATION_INFINITY);
    _blendSrc = wholeNumber(number(d, K.blendFuncSource, 770));
    _blendDst = wholeNumber(number(d, K.blendFuncDestination, 771));
    _startColor = {number(d, K.startColorRed), number(d, K.startColorGreen), number(d, K.startColorBlue),
                   number(d, K.startColorAlpha)};
    _startColorVar = {number(d, K.startColorVarianceRed), number(d, K.startColorVarianceGreen),
                      number(d, K.startColorVarianceBlue), number(d, K.startColorVarianceAlpha)};
    _endColor = {number(d, K.finishColorRed), number(d, K.finishColorGreen), number(d, K.finishColorBlue),
                 number(d, K.finishColorAlpha)};
    _endColorVar = {number(d, K.finishColorVarianceRed), number(d, K.finishColorVarianceGreen),
                    number(d, K.finishColorVarianceBlue), number(d, K.finishColorVarianceAlpha)};
    _startSize = number(d, K.startParticleSize);
    _startSizeVar = number(d, K.startParticleSizeVariance);
    _endSize = number(d, K.finishParticleSize);
    _endSizeVar = number(d, K.finishParticleSizeVariance);
    _posVar = Vec2(number(d, K.sourcePositionVariancex), number(d, K.sourcePositionVariancey));
    _angle = number(d, K.angle);
    _angleVar = number(d, K.angleVariance);
    _startSpin = number(d, K.rotationStart);
    _startSpinVar = number(d, K.rotationStartVariance);
    _endSpin = number(d, K.rotationEnd);
    _endSpinVar = number(d, K.rotationEndVariance);
    _life = number(d, K.particleLifespan);
    _lifeVar = number(d, K.particleLifespanVariance);
    _mode = wholeNumber(number(d, K.emitterType)) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    int positionType = wholeNumber(number(d, K.positionType));
    _positionType = positionType == 1 ? PositionType::RELATIVE
                    : positionType == 2 ? PositionType::GROUPED
                                        : PositionType::FREE;

    _gravity = Vec2(number(d, K.gravityx), number(d, K.gravityy));
    _speed = number(d, K.speed);
    _speedVar = number(d, K.speedVariance);
    _radialAccel = number(d, K.radialAcceleration);
    _radialAccelVar = numberEither(d, K.radialAccelVariance, K.radialAccelerationVariance);
    _tangentialAccel = number(d, K.tangentialAcceleration);
    _tangentialAccelVar = numberEither(d, K.tangentialAccelVariance, K.tangentialAccelerationVariance);
    _startRadius = number(d, K.maxRadius);
    _startRadiusVar = number(d, K.maxRadiusVariance);
    _endRadius = number(d, K.minRadius);
    _endRadiusVar = number(d, K.minRadiusVariance);
    _rotatePerSecond = number(d, K.rotatePerSecond);
    _rotatePerSecondVar = number(d, K.rotatePerSecondVariance);

    auto rate = d.find(K.emissionRate);
    if (rate != d.end())
        _emissionRate = rate->second.asFloat();
    else
        _emissionRate = _life > 0 ? static_cast<float>(_totalParticles) / _life : 0;

    auto textureName = d.find(K.textureFileName);
    if (textureName != d.end() && !textureName->second.asString().empty()) {
        std::string name = textureName->second.asString();
        FileUtils* fu = FileUtils::getInstance();
        std::string path = (!baseDir.empty() && fu->isFileExist(baseDir + name)) ? baseDir + name : name;
        // Without its image the system still simulates; renderers draw plain squares.
        setTexture(Director::getInstance()->getTextureCache()->addImage(path));
    }
    return true;
}

void ParticleSystem::setTexture(Texture2D* texture) { _texture = texture; }

void ParticleSystem::setTotalParticles(int n) {
    if (n < 0) n = 0;
    _totalParticles = n;
    _particles.resize(static_cast<std::size_t>(n));
    if (_particleCount > n) _particleCount = n;
    refreshIdle();
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // As scheduleUpdateWithPriority(1), skipped while idle (a subclass may do
    // more in its update, so only a plain system is skipped).
    const bool* idle = typeid(*this) == typeid(ParticleSystem) ? &_idle : nullptr;
    getScheduler()->scheduleUpdate(this, 1, !_running, [this](float dt) { update(dt); }, idle);
}

namespace {
// Uniform in [-1, 1] from the system's generator; inlined into the particle
// set-up, which draws up to twenty of them per particle.
inline float uniform11(ParticleStream& rng) { return rng.signedUnit(); }
}  // namespace

float ParticleSystem::rand11() { return uniform11(_rng); }

Vec2 ParticleSystem::emitterPositionForFree() const {
    if (_positionType == PositionType::FREE) return convertToWorldSpace(Vec2::ZERO);
    if (_positionType == PositionType::RELATIVE) return getPosition();
    return Vec2::ZERO;
}

void ParticleSystem::addParticle() {
    if (_particleCount >= _totalParticles) return;
    initParticle(_particles[static_cast<std::size_t>(_particleCount)], emitterPositionForFree());
    ++_particleCount;
}

void ParticleSystem::initParticle(Particle& p) { initParticle(p, emitterPositionForFree()); }

void ParticleSystem::initParticle(Particle& p, const Vec2& emitterPosition) {
    auto draw = [this] { return uniform11(_rng); };  // as draw(), inlined
    p.timeToLive = std::max(0.0f, _life + _lifeVar * draw());
    float life = p.timeToLive > 0 ? p.timeToLive : 1.0f;
    p.pos = Vec2(_posVar.x * draw(), _posVar.y * draw());
    p.startPos = emitterPosition;

    Color4F start{clamp01(_startColor.r + _startColorVar.r * draw()), clamp01(_startColor.g + _startColorVar.g * draw()),
                  clamp01(_startColor.b + _startColorVar.b * draw()), clamp01(_startColor.a + _startColorVar.a * draw())};
    Color4F end{clamp01(_endColor.r + _endColorVar.r * draw()), clamp01(_endColor.g + _endColorVar.g * draw()),
                clamp01(_endColor.b + _endColorVar.b * draw()), clamp01(_endColor.a + _endColorVar.a * draw())};
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    float startSize = std::max(0.0f, _startSize + _startSizeVar * draw());
    p.size = startSize;
    if (_endSize == -1) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, _endSize + _endSizeVar * draw());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = _startSpin + _startSpinVar * draw();
    float endSpin = _endSpin + _endSpinVar * draw();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    float angle = (_angle + _angleVar * draw()) * kDegToRad;
    if (_mode == Mode::GRAVITY) {
        float speed = _speed + _speedVar * draw();
        p.dir = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAccel = _radialAccel + _radialAccelVar * draw();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * draw();
        if (p.radialAccel != 0 || p.tangentialAccel != 0) _everAccelerated = true;
        if (p.tangentialAccel != 0) _everTangential = true;
    } else {
        float startRadius = _startRadius + _startRadiusVar * draw();
        float endRadius = _endRadius + _endRadiusVar * draw();
        p.radius = startRadius;
        p.deltaRadius = _endRadius == -1 ? 0 : (endRadius - startRadius) / life;
        p.angle = angle;
        p.degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * draw()) * kDegToRad;
    }
}

namespace {
// Ages the live particles and drops the ones that run out, keeping the live
// ones packed at the front in the same order as the one-pass step; returns
// how many are left. Moving a particle does not depend on its age, so the
// gravity step then moves the survivors in a second pass, and a system no
// one sees only ages them.
int ageParticles(ParticleSystem::Particle* particles, int count, float dt) {
    ParticleSystem::Particle* p = particles;
    ParticleSystem::Particle* end = particles + count;
    while (p < end) {
        p->timeToLive -= dt;
        if (p->timeToLive <= 0) {
            *p = *--end;  // the last one takes its place and is aged next
            continue;
        }
        ++p;
    }
    return static_cast<int>(end - particles);
}
}  // namespace

void ParticleSystem::update(float dt) {
    // A stopped system with no particle left has nothing to do (most systems,
    // most frames): leave before anything else.
    if (!_active && _particleCount == 0) {
        if (_autoRemoveOnFinish) {
            unscheduleUpdate();
            removeFromParentAndCleanup(true);  // may destroy this node: nothing may follow
            return;
        }
        refreshIdle();
        return;
    }
    if (_active) {
        if (_emissionRate > 0) {
            float rate = 1.0f / _emissionRate;
            if (_particleCount < _totalParticles) _emitCounter += dt;
            if (_particleCount < _totalParticles && _emitCounter > rate) {
                // The emitter stands still while it emits: its position is found once.
                const Vec2 emitterPosition = emitterPositionForFree();
                while (_particleCount < _totalParticles && _emitCounter > rate) {
                    initParticle(_particles[static_cast<std::size_t>(_particleCount)], emitterPosition);
                    ++_particleCount;
                    _emitCounter -= rate;
                }
            }
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }
    if (_particleCount > 0) {
        // Unseen, particles only age: how many live decides when the system ends.
        if (Director::getInstance()->areFramesUnseen())
            _particleCount = ageParticles(_particles.data(), _particleCount, dt);
        else
            stepParticles(dt);
    }

    if (!_active && _particleCount == 0 && _autoRemoveOnFinish) {
        unscheduleUpdate();
        removeFromParentAndCleanup(true);  // may destroy this node: nothing may follow
        return;
    }
    refreshIdle();
}

namespace {
// Ages and moves the live particles of one mode, keeping the live ones packed
// at the front; returns how many are left. Written out per component in the
// same order of operations as the vector form, so every particle comes out
// bit for bit the same; one loop per mode keeps the gravity loop free of
// calls, its values in registers.
template <bool Gravity>
int stepAll(ParticleSystem::Particle* particles, int count, float dt, float gx, float gy) {
    int i = 0;
    while (i < count) {
        ParticleSystem::Particle& p = particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = particles[count - 1];
            --count;
            continue;
        }
        if (Gravity) {
            float rx = 0, ry = 0;
            const float px = p.pos.x, py = p.pos.y;
            const float len = std::sqrt(px * px + py * py);
            if (len > 0) {
                rx = px / len;
                ry = py / len;
            }
            const float tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
            rx = rx * p.radialAccel;
            ry = ry * p.radialAccel;
            p.dir.x += ((rx + tx) + gx) * dt;
            p.dir.y += ((ry + ty) + gy) * dt;
            p.pos.x += p.dir.x * dt;
            p.pos.y += p.dir.y * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    return count;
}

#if defined(__SSE2__)
// The SSE step loads neighbouring fields together.
using P = ParticleSystem::Particle;
static_assert(offsetof(P, deltaSize) == offsetof(P, size) + 4 && offsetof(P, rotation) == offsetof(P, size) + 8 &&
              offsetof(P, deltaRotation) == offsetof(P, size) + 12);
static_assert(offsetof(P, tangentialAccel) == offsetof(P, radialAccel) + 4);
static_assert(offsetof(P, deltaColor) == offsetof(P, color) + 16 && sizeof(Vec2) == 8 && sizeof(Color4F) == 16);

// Size (kept at 0 or more) and rotation of one particle: the four floats
// size, deltaSize, rotation, deltaRotation in one register.
inline void stepSizeAndRotation(ParticleSystem::Particle& p, __m128 dt4, __m128 zero) {
    const __m128 v = _mm_loadu_ps(&p.size);
    __m128 sum = _mm_add_ps(v, _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)), dt4));
    sum = _mm_max_ss(sum, zero);  // (size > 0) ? size : 0, as std::max(0.0f, size)
    const __m128 mixed = _mm_shuffle_ps(sum, v, _MM_SHUFFLE(3, 1, 2, 0));  // size', rotation', deltas
    _mm_storeu_ps(&p.size, _mm_shuffle_ps(mixed, mixed, _MM_SHUFFLE(3, 1, 2, 0)));
}

inline void stepColour(ParticleSystem::Particle& p, __m128 dt4) {
    _mm_storeu_ps(&p.color.r, _mm_add_ps(_mm_loadu_ps(&p.color.r), _mm_mul_ps(_mm_loadu_ps(&p.deltaColor.r), dt4)));
}

// The end of a pair's gravity step: the change of direction (a, b in the
// low and high lanes) added, the positions moved along the new direction,
// then colour, size and rotation.
inline void movePair(ParticleSystem::Particle& a, ParticleSystem::Particle& b, __m128 pos, __m128 change, __m128 dt4,
                     __m128 zero) {
    const __m128 dir = _mm_add_ps(_mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&a.dir)),
                                               reinterpret_cast<const __m64*>(&b.dir)),
                                  change);
    _mm_storel_pi(reinterpret_cast<__m64*>(&a.dir), dir);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&b.dir), dir);
    const __m128 moved = _mm_add_ps(pos, _mm_mul_ps(dir, dt4));
    _mm_storel_pi(reinterpret_cast<__m64*>(&a.pos), moved);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&b.pos), moved);
    stepColour(a, dt4);
    stepColour(b, dt4);
    stepSizeAndRotation(a, dt4, zero);
    stepSizeAndRotation(b, dt4, zero);
}

// The gravity step with x and y side by side in SSE registers, two particles
// at a time (the first in the low lanes): each lane does the same IEEE
// operations in the same order as the plain step, so the results are the
// same bits.
//
// With `unaccelerated` (no particle was ever given a radial or tangential
// acceleration, and neither gravity component is -0), the radial and
// tangential terms of a particle at a finite position are zeros, and zeros
// added to the gravity component give it back unchanged: such a pair takes
// the gravity times dt alone, the same bits. With `untangential` (no
// tangential acceleration ever, gravity not -0), the tangential term of such
// a pair is a zero the same way, and it is left out of the sum.
// (One loop per case, each without the tests of the others.)
template <bool unaccelerated, bool untangential>
int stepGravitySse(ParticleSystem::Particle* particles, int count, float dt, float gx, float gy) {
    count = ageParticles(particles, count, dt);
    const __m128 zero = _mm_setzero_ps();
    const __m128 dt4 = _mm_set1_ps(dt);
    const __m128 gravity = _mm_setr_ps(gx, gy, gx, gy);
    const __m128 gravityStep = _mm_mul_ps(gravity, dt4);
    const __m128 negateX = _mm_setr_ps(-0.0f, 0, -0.0f, 0);
    int i = 0;
    for (; i + 1 < count; i += 2) {
        ParticleSystem::Particle& a = particles[i];
        ParticleSystem::Particle& b = particles[i + 1];
        const __m128 pos = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&a.pos)),
                                        reinterpret_cast<const __m64*>(&b.pos));  // ax, ay, bx, by
        // pos - pos is 0 in every lane of a finite position, NaN otherwise
        const bool finite = untangential && _mm_movemask_ps(_mm_cmpunord_ps(_mm_sub_ps(pos, pos), zero)) == 0;
        if (unaccelerated && finite) {
            movePair(a, b, pos, gravityStep, dt4, zero);
            continue;
        }
        const __m128 squares = _mm_mul_ps(pos, pos);
        // x*x + y*y in lanes 0 and 2
        const __m128 sums = _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128 len = _mm_sqrt_ps(sums);
        const __m128 lens = _mm_shuffle_ps(len, len, _MM_SHUFFLE(2, 2, 0, 0));
        // pos / len where len > 0, else 0
        __m128 radial = _mm_and_ps(_mm_div_ps(pos, lens), _mm_cmpgt_ps(lens, zero));
        // radialAccel and tangentialAccel of both: ra, ta, rb, tb
        const __m128 accels = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&a.radialAccel)),
                                           reinterpret_cast<const __m64*>(&b.radialAccel));
        __m128 accel;
        if (finite) {
            accel = _mm_mul_ps(
                _mm_add_ps(_mm_mul_ps(radial, _mm_shuffle_ps(accels, accels, _MM_SHUFFLE(2, 2, 0, 0))), gravity), dt4);
        } else {
            // (-radial.y, radial.x) * tangential
            const __m128 tangential =
                _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(radial, radial, _MM_SHUFFLE(2, 3, 0, 1)), negateX),
                           _mm_shuffle_ps(accels, accels, _MM_SHUFFLE(3, 3, 1, 1)));
            radial = _mm_mul_ps(radial, _mm_shuffle_ps(accels, accels, _MM_SHUFFLE(2, 2, 0, 0)));
            accel = _mm_mul_ps(_mm_add_ps(_mm_add_ps(radial, tangential), gravity), dt4);
        }
        movePair(a, b, pos, accel, dt4, zero);
    }
    if (i < count) {  // the odd one out, alone in the low lanes
        ParticleSystem::Particle& p = particles[i];
        const __m128 pos = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.pos));  // x, y, 0, 0
        const __m128 squares = _mm_mul_ps(pos, pos);
        const __m128 len = _mm_sqrt_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1))));
        __m128 radial = zero;
        if (_mm_comigt_ss(len, zero)) radial = _mm_div_ps(pos, _mm_shuffle_ps(len, len, 0));
        const __m128 tangential =
            _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(radial, radial, _MM_SHUFFLE(3, 2, 0, 1)), negateX),
                       _mm_set1_ps(p.tangentialAccel));
        radial = _mm_mul_ps(radial, _mm_set1_ps(p.radialAccel));
        const __m128 accel = _mm_mul_ps(_mm_add_ps(_mm_add_ps(radial, tangential), gravity), dt4);
        const __m128 dir = _mm_add_ps(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.dir)), accel);
        _mm_storel_pi(reinterpret_cast<__m64*>(&p.dir), dir);
        _mm_storel_pi(reinterpret_cast<__m64*>(&p.pos), _mm_add_ps(pos, _mm_mul_ps(dir, dt4)));
        stepColour(p, dt4);
        stepSizeAndRotation(p, dt4, zero);
    }
    return count;
}
#endif
}  // namespace

void ParticleSystem::stepParticles(float dt) {
    if (_mode == Mode::GRAVITY) {
#if defined(__SSE2__)
        const bool gravityNotMinusZero = !(_gravity.x == 0 && std::signbit(_gravity.x)) &&
                                         !(_gravity.y == 0 && std::signbit(_gravity.y));
        const bool untangential = !_everTangential && gravityNotMinusZero;
        Particle* const all = _particles.data();
        if (untangential && !_everAccelerated)
            _particleCount = stepGravitySse<true, true>(all, _particleCount, dt, _gravity.x, _gravity.y);
        else if (untangential)
            _particleCount = stepGravitySse<false, true>(all, _particleCount, dt, _gravity.x, _gravity.y);
        else
            _particleCount = stepGravitySse<false, false>(all, _particleCount, dt, _gravity.x, _gravity.y);
#else
        _particleCount = stepAll<true>(_particles.data(), _particleCount, dt, _gravity.x, _gravity.y);
#endif
    } else {
        _particleCount = stepAll<false>(_particles.data(), _particleCount, dt, 0, 0);
    }
}

void ParticleSystem::stopSystem() {
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0;
    refreshIdle();
}

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0;
    _emitCounter = 0;
    _particleCount = 0;
    refreshIdle();
}

Vec2 ParticleSystem::getParticlePositionInNodeSpace(const Particle& p) const {
    switch (_positionType) {
        case PositionType::FREE: return p.pos + (p.startPos - convertToWorldSpace(Vec2::ZERO));
        case PositionType::RELATIVE: return p.pos + (p.startPos - getPosition());
        case PositionType::GROUPED: break;
    }
    return p.pos;
}

}  // namespace engine
