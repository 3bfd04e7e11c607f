#pragma once
// A particle emitter read from a particle property list and simulated every
// frame while it runs. Particles live in an array that renderers read.
//
// Keys read (all optional, missing ones are 0): maxParticles, duration (-1:
// forever), emitterType (0 gravity, 1 radial), angle, angleVariance, speed,
// speedVariance, gravityx, gravityy, radialAcceleration(+Variance),
// tangentialAcceleration(+Variance), maxRadius(+Variance), minRadius(+Variance),
// rotatePerSecond(+Variance), particleLifespan(+Variance),
// startParticleSize(+Variance), finishParticleSize(+Variance) (-1: same as the
// start size), rotationStart(+Variance), rotationEnd(+Variance),
// startColorRed/Green/Blue/Alpha and finishColor... (each with a
// ...VarianceRed/Green/Blue/Alpha twin, in 0..1), sourcePositionVariancex/y,
// emissionRate (else maxParticles / particleLifespan), positionType
// (0 free, 1 relative, 2 grouped), blendFuncSource/Destination,
// textureFileName (an image beside the list, else along the search paths).
#include "engine/base/Random.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/scene/Node.h"
#include "engine/scene/Texture2D.h"

#include <string>
#include <vector>

namespace engine {


class ParticleSystem : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    // FREE: particles stay where they were emitted when the emitter moves
    // (they live in the parent's space). RELATIVE and GROUPED: they move
    // with the emitter (node space).
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr float DURATION_INFINITY = -1;

    struct Particle {
        Vec2 pos;       // from the emission point, in node space
        Vec2 startPos;  // emitter position (FREE: in the parent's space) at emission
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    // Loads the list through the search paths; null, logged, when it cannot
    // be read. The system starts emitting as soon as it enters.
    static ParticleSystem* create(const std::string& plistFile);
    // An empty system for `maxParticles` to be configured by code.
    static ParticleSystem* createWithTotalParticles(int maxParticles);
    ~ParticleSystem() override;
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& baseDir = "");
    bool initWithTotalParticles(int maxParticles);

    void onEnter() override;
    void update(float dt) override;

    // Stops emitting; live particles run out their lives.
    void stopSystem();
    // Removes every particle and starts emitting again from the beginning.
    void resetSystem();
    bool isActive() const { return _active; }
    // True when every particle slot is in use.
    bool isFull() const { return _particleCount >= _totalParticles; }
    // Removes itself from its parent once finished (duration over and no particle left).
    void setAutoRemoveOnFinish(bool on) {
        _autoRemoveOnFinish = on;
        refreshIdle();
    }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }

    // The live particles are the first getParticleCount() entries.
    const Particle* getParticles() const { return _particles.data(); }
    int getParticleCount() const { return _particleCount; }
    // Where a particle is drawn, in this node's space.
    Vec2 getParticlePositionInNodeSpace(const Particle& p) const;
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // Blend factors as read (GL codes: 1 one, 770 src alpha, 771 one minus src alpha).
    int getBlendSource() const { return _blendSrc; }
    int getBlendDestination() const { return _blendDst; }
    bool isBlendAdditive() const { return _blendDst == 1; }

    // Settings (the file sets them; code may change them).
    int getTotalParticles() const { return _totalParticles; }
    void setTotalParticles(int n);
    float getDuration() const { return _duration; }
    void setDuration(float seconds) { _duration = seconds; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float perSecond) { _emissionRate = perSecond; }
    float getLife() const { return _life; }
    void setLife(float seconds) { _life = seconds; }
    void setLifeVar(float seconds) { _lifeVar = seconds; }
    float getAngle() const { return _angle; }
    void setAngle(float degrees) { _angle = degrees; }
    void setAngleVar(float degrees) { _angleVar = degrees; }
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    void setSpeedVar(float speed) { _speedVar = speed; }
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& g) { _gravity = g; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& v) { _posVar = v; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float size) { _startSize = size; }
    void setStartSizeVar(float size) { _startSizeVar = size; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float size) { _endSize = size; }  // -1: same as the start size
    void setEndSizeVar(float size) { _endSizeVar = size; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    void setStartColorVar(const Color4F& c) { _startColorVar = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    void setEndColorVar(const Color4F& c) { _endColorVar = c; }
    Mode getEmitterMode() const { return _mode; }
    void setEmitterMode(Mode mode) { _mode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    // Reseeds this system's own generator (made from the random source's
    // particles stream; particles never draw from the game's stream, so
    // effects do not change the game's random sequence).
    void seed(unsigned value) { _rng.seed(value); }

protected:
    ParticleSystem() = default;
    void addParticle();
    void initParticle(Particle& p);
    // With the emitter's position (emitterPositionForFree) found by the caller.
    void initParticle(Particle& p, const Vec2& emitterPosition);
    // Ages and moves the live particles, dropping the ones that run out.
    void stepParticles(float dt);
    float rand11();  // uniform in [-1, 1]
    Vec2 emitterPositionForFree() const;
    // A stopped system with no particle left and no removal to do has
    // nothing to update: the scheduler skips it while this says so.
    void refreshIdle() { _idle = !_active && _particleCount == 0 && !_autoRemoveOnFinish; }

    std::vector<Particle> _particles;
    int _particleCount = 0;
    int _totalParticles = 0;
    bool _active = true;
    bool _autoRemoveOnFinish = false;
    bool _idle = false;
    // Some particle slot has held a radial or tangential acceleration other
    // than 0 since the slots were made (kept: a slot keeps its values).
    bool _everAccelerated = false;
    bool _everTangential = false;  // the same for a tangential acceleration alone
    float _elapsed = 0;
    float _emitCounter = 0;

    float _duration = DURATION_INFINITY;
    float _emissionRate = 0;
    float _life = 0, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    float _startSize = 0, _startSizeVar = 0, _endSize = 0, _endSizeVar = 0;
    float _startSpin = 0, _startSpinVar = 0, _endSpin = 0, _endSpinVar = 0;
    Color4F _startColor, _startColorVar{0, 0, 0, 0}, _endColor, _endColorVar{0, 0, 0, 0};
    Vec2 _posVar;
    Mode _mode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    // gravity mode
    Vec2 _gravity;
    float _speed = 0, _speedVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0, _tangentialAccel = 0, _tangentialAccelVar = 0;
    // radius mode
    float _startRadius = 0, _startRadiusVar = 0, _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;

    int _blendSrc = 770, _blendDst = 771;
    RefPtr<Texture2D> _texture;
    ParticleStream _rng;
};

}  // namespace engine
