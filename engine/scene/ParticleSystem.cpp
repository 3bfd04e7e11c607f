#include "engine/scene/ParticleSystem.h"

#include <climits>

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
unsigned g_systemsMade = 0;

float number(const ValueMap& map, const char* key, float fallback = 0) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second.asFloat();
}
float numberEither(const ValueMap& map, const char* key, const char* other) {
    auto it = map.find(key);
    if (it != map.end()) return it->second.asFloat();
    return number(map, other);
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
    _rng.seed(12345u + g_systemsMade++);
    _totalParticles = maxParticles;
    _particles.assign(static_cast<std::size_t>(maxParticles), Particle{});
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
    int maxParticles = wholeNumber(number(d, "maxParticles"));
    if (maxParticles > kMostParticles) {
        logWarning("ParticleSystem: the file asks for %d particles; it gets %d", maxParticles, kMostParticles);
        maxParticles = kMostParticles;
    }
    if (!initWithTotalParticles(maxParticles)) return false;

    _duration = number(d, "duration", DURATION_INFINITY);
    _blendSrc = wholeNumber(number(d, "blendFuncSource", 770));
    _blendDst = wholeNumber(number(d, "blendFuncDestination", 771));
    _startColor = {number(d, "startColorRed"), number(d, "startColorGreen"), number(d, "startColorBlue"),
                   number(d, "startColorAlpha")};
    _startColorVar = {number(d, "startColorVarianceRed"), number(d, "startColorVarianceGreen"),
                      number(d, "startColorVarianceBlue"), number(d, "startColorVarianceAlpha")};
    _endColor = {number(d, "finishColorRed"), number(d, "finishColorGreen"), number(d, "finishColorBlue"),
                 number(d, "finishColorAlpha")};
    _endColorVar = {number(d, "finishColorVarianceRed"), number(d, "finishColorVarianceGreen"),
                    number(d, "finishColorVarianceBlue"), number(d, "finishColorVarianceAlpha")};
    _startSize = number(d, "startParticleSize");
    _startSizeVar = number(d, "startParticleSizeVariance");
    _endSize = number(d, "finishParticleSize");
    _endSizeVar = number(d, "finishParticleSizeVariance");
    _posVar = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));
    _angle = number(d, "angle");
    _angleVar = number(d, "angleVariance");
    _startSpin = number(d, "rotationStart");
    _startSpinVar = number(d, "rotationStartVariance");
    _endSpin = number(d, "rotationEnd");
    _endSpinVar = number(d, "rotationEndVariance");
    _life = number(d, "particleLifespan");
    _lifeVar = number(d, "particleLifespanVariance");
    _mode = wholeNumber(number(d, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    int positionType = wholeNumber(number(d, "positionType"));
    _positionType = positionType == 1 ? PositionType::RELATIVE
                    : positionType == 2 ? PositionType::GROUPED
                                        : PositionType::FREE;

    _gravity = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    _speed = number(d, "speed");
    _speedVar = number(d, "speedVariance");
    _radialAccel = number(d, "radialAcceleration");
    _radialAccelVar = numberEither(d, "radialAccelVariance", "radialAccelerationVariance");
    _tangentialAccel = number(d, "tangentialAcceleration");
    _tangentialAccelVar = numberEither(d, "tangentialAccelVariance", "tangentialAccelerationVariance");
    _startRadius = number(d, "maxRadius");
    _startRadiusVar = number(d, "maxRadiusVariance");
    _endRadius = number(d, "minRadius");
    _endRadiusVar = number(d, "minRadiusVariance");
    _rotatePerSecond = number(d, "rotatePerSecond");
    _rotatePerSecondVar = number(d, "rotatePerSecondVariance");

    auto rate = d.find("emissionRate");
    if (rate != d.end())
        _emissionRate = rate->second.asFloat();
    else
        _emissionRate = _life > 0 ? static_cast<float>(_totalParticles) / _life : 0;

    auto textureName = d.find("textureFileName");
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

float ParticleSystem::rand11() {
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    return dist(_rng);
}

Vec2 ParticleSystem::emitterPositionForFree() const {
    if (_positionType == PositionType::FREE) return convertToWorldSpace(Vec2::ZERO);
    if (_positionType == PositionType::RELATIVE) return _position;
    return Vec2::ZERO;
}

void ParticleSystem::addParticle() {
    if (_particleCount >= _totalParticles) return;
    initParticle(_particles[static_cast<std::size_t>(_particleCount)]);
    ++_particleCount;
}

void ParticleSystem::initParticle(Particle& p) {
    p.timeToLive = std::max(0.0f, _life + _lifeVar * rand11());
    float life = p.timeToLive > 0 ? p.timeToLive : 1.0f;
    p.pos = Vec2(_posVar.x * rand11(), _posVar.y * rand11());
    p.startPos = emitterPositionForFree();

    Color4F start{clamp01(_startColor.r + _startColorVar.r * rand11()), clamp01(_startColor.g + _startColorVar.g * rand11()),
                  clamp01(_startColor.b + _startColorVar.b * rand11()), clamp01(_startColor.a + _startColorVar.a * rand11())};
    Color4F end{clamp01(_endColor.r + _endColorVar.r * rand11()), clamp01(_endColor.g + _endColorVar.g * rand11()),
                clamp01(_endColor.b + _endColorVar.b * rand11()), clamp01(_endColor.a + _endColorVar.a * rand11())};
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    float startSize = std::max(0.0f, _startSize + _startSizeVar * rand11());
    p.size = startSize;
    if (_endSize == -1) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, _endSize + _endSizeVar * rand11());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = _startSpin + _startSpinVar * rand11();
    float endSpin = _endSpin + _endSpinVar * rand11();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    float angle = (_angle + _angleVar * rand11()) * kDegToRad;
    if (_mode == Mode::GRAVITY) {
        float speed = _speed + _speedVar * rand11();
        p.dir = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAccel = _radialAccel + _radialAccelVar * rand11();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * rand11();
    } else {
        float startRadius = _startRadius + _startRadiusVar * rand11();
        float endRadius = _endRadius + _endRadiusVar * rand11();
        p.radius = startRadius;
        p.deltaRadius = _endRadius == -1 ? 0 : (endRadius - startRadius) / life;
        p.angle = angle;
        p.degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * rand11()) * kDegToRad;
    }
}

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
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                addParticle();
                _emitCounter -= rate;
            }
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }
    if (_particleCount > 0) stepParticles(dt);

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
// The gravity step with x and y (and the four colour channels) side by side
// in SSE registers: each lane does the same IEEE operations in the same order
// as the step above, so the results are the same bits.
int stepGravitySse(ParticleSystem::Particle* particles, int count, float dt, float gx, float gy) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 dt4 = _mm_set1_ps(dt);
    const __m128 gravity = _mm_setr_ps(gx, gy, 0, 0);
    const __m128 negateX = _mm_setr_ps(-0.0f, 0, 0, 0);
    int i = 0;
    while (i < count) {
        ParticleSystem::Particle& p = particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = particles[count - 1];
            --count;
            continue;
        }
        const __m128 pos = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.pos));  // x, y, 0, 0
        const __m128 squares = _mm_mul_ps(pos, pos);
        const __m128 len = _mm_sqrt_ss(_mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1))));
        __m128 radial = zero;
        if (_mm_comigt_ss(len, zero)) radial = _mm_div_ps(pos, _mm_shuffle_ps(len, len, 0));
        // (-radial.y, radial.x) * tangential
        const __m128 tangential =
            _mm_mul_ps(_mm_xor_ps(_mm_shuffle_ps(radial, radial, _MM_SHUFFLE(3, 2, 0, 1)), negateX),
                       _mm_set1_ps(p.tangentialAccel));
        radial = _mm_mul_ps(radial, _mm_set1_ps(p.radialAccel));
        const __m128 accel = _mm_mul_ps(_mm_add_ps(_mm_add_ps(radial, tangential), gravity), dt4);
        const __m128 dir = _mm_add_ps(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(&p.dir)), accel);
        _mm_storel_pi(reinterpret_cast<__m64*>(&p.dir), dir);
        _mm_storel_pi(reinterpret_cast<__m64*>(&p.pos), _mm_add_ps(pos, _mm_mul_ps(dir, dt4)));
        _mm_storeu_ps(&p.color.r, _mm_add_ps(_mm_loadu_ps(&p.color.r), _mm_mul_ps(_mm_loadu_ps(&p.deltaColor.r), dt4)));
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    return count;
}
#endif
}  // namespace

void ParticleSystem::stepParticles(float dt) {
    if (_mode == Mode::GRAVITY) {
#if defined(__SSE2__)
        _particleCount = stepGravitySse(_particles.data(), _particleCount, dt, _gravity.x, _gravity.y);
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
        case PositionType::RELATIVE: return p.pos + (p.startPos - _position);
        case PositionType::GROUPED: break;
    }
    return p.pos;
}

}  // namespace engine
