/*
 * Builds the property list text that describes a particle effect. The asset's art value picks a
 * recipe, which overrides the defaults of a plain settings record; a small writer then turns that
 * record into key and value pairs in an XML tree, and the tree is saved to a string. Nothing is
 * written to disk here, and the asset's label supplies the texture file name.
 */
#include "tools/assetgen/Particles.h"

#include <pugixml.hpp>

#include <map>
#include <sstream>

namespace assetgen {

namespace {
// OpenGL blend factor values, written to the list as plain integers.
constexpr int kOne = 1, kSrcAlpha = 770, kOneMinusSrcAlpha = 771;

// The defaults double as the fallback for art without a recipe, so a new field needs a sensible
// one. Each variance is a spread to either side of its base value.
struct Emitter {
    std::string name;
    int maxParticles = 100;
    // A duration of -1 means the emitter runs until it is stopped.
    double duration = -1, emissionRate = 0;  // emissionRate 0: left out (maxParticles / lifespan)
    double life = 1, lifeVar = 0;
    double speed = 100, speedVar = 0, angle = 90, angleVar = 0;
    double gravityX = 0, gravityY = 0;
    double radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    // Red, green, blue and alpha from 0 to 1, in the order of the ch table in particlePlist. The
    // final alpha is 0 by default, so particles fade out.
    double start[4] = {1, 1, 1, 1}, startVar[4] = {0, 0, 0, 0};
    double finish[4] = {1, 1, 1, 0}, finishVar[4] = {0, 0, 0, 0};
    double startSize = 32, startSizeVar = 0, finishSize = -1, finishSizeVar = 0;
    double spinStart = 0, spinStartVar = 0, spinEnd = 0, spinEndVar = 0;
    double varX = 0, varY = 0;
    // Source alpha with a destination factor of one adds light, so overlapping particles brighten
    // each other.
    int blendSrc = kSrcAlpha, blendDst = kOne;
    int emitterType = 0;  // 0 gravity, 1 radius
    // These matter in radius mode only, but they are written for gravity emitters too.
    double maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0, rotatePerSecond = 0,
           rotatePerSecondVar = 0;
};

// Each case sets just what differs from the defaults. Art without a case returns them unchanged,
// with an empty name.
Emitter recipe(Art art) {
    Emitter e;
    switch (art) {
    case Art::BombBlast:  // a burst of fire at the touch point
        e.name = "bomb blast";
        e.maxParticles = 260;
        e.duration = 0.35;
        // 700 a second for 0.35 seconds makes about 245 particles, which fits under the limit of
        // 260. Raising the rate or duration means raising the limit as well.
        e.emissionRate = 700;
        e.life = 0.8, e.lifeVar = 0.3;
        // A spread of 180 either side of 90 covers the full circle.
        e.speed = 520, e.speedVar = 220, e.angle = 90, e.angleVar = 180;
        e.gravityY = -250;
        // Negative, so it pulls particles back towards the centre and slows the burst as it opens.
        e.radialAccel = -300;
        e.start[0] = 1, e.start[1] = 0.75, e.start[2] = 0.25, e.start[3] = 1;
        e.startVar[1] = 0.2, e.startVar[2] = 0.1;
        e.finish[0] = 0.45, e.finish[1] = 0.12, e.finish[2] = 0.05, e.finish[3] = 0;
        e.startSize = 110, e.startSizeVar = 40, e.finishSize = 30, e.finishSizeVar = 10;
        e.spinStartVar = 180, e.spinEnd = 90, e.spinEndVar = 90;
        e.varX = 40, e.varY = 40;
        break;
    case Art::BigBlast:  // the Shakabula: a screen-wide blast from the centre
        e.name = "shakabula blast";
        e.maxParticles = 700;
        e.duration = 0.8;
        // The shortest life is 1.0 second, longer than the 0.8 second burst, so no particle frees
        // its place in time. At 900 a second the limit of 700 is reached after about 0.78 seconds.
        e.emissionRate = 900;
        e.life = 1.4, e.lifeVar = 0.4;
        e.speed = 900, e.speedVar = 350, e.angle = 90, e.angleVar = 180;
        e.gravityY = -150;
        e.start[0] = 1, e.start[1] = 0.95, e.start[2] = 0.6, e.start[3] = 1;
        e.startVar[1] = 0.1, e.startVar[2] = 0.3;
        e.finish[0] = 0.8, e.finish[1] = 0.15, e.finish[2] = 0.05, e.finish[3] = 0;
        e.startSize = 170, e.startSizeVar = 60, e.finishSize = 60, e.finishSizeVar = 20;
        e.spinStartVar = 180, e.spinEnd = 180, e.spinEndVar = 90;
        e.varX = 420, e.varY = 240;
        break;
    case Art::ShieldSparkles:  // blue sparkles circling the shield button while it is active
        e.name = "shield sparkles";
        e.maxParticles = 60;
        e.duration = -1;
        e.life = 0.9, e.lifeVar = 0.3;
        e.speed = 0;
        // In radius mode particles move from the outer radius of about 60 in to 20 while turning,
        // so speed plays no part. With no emission rate set, 60 particles over a 0.9 second life
        // give about 67 a second.
        e.emitterType = 1;
        e.maxRadius = 60, e.maxRadiusVar = 8, e.minRadius = 20, e.minRadiusVar = 0;
        e.rotatePerSecond = 200, e.rotatePerSecondVar = 40;
        e.angle = 90, e.angleVar = 360;
        e.start[0] = 0.5, e.start[1] = 0.85, e.start[2] = 1, e.start[3] = 1;
        e.startVar[0] = 0.2, e.startVar[3] = 0.2;
        e.finish[0] = 0.2, e.finish[1] = 0.4, e.finish[2] = 1, e.finish[3] = 0;
        e.startSize = 28, e.startSizeVar = 10, e.finishSize = 8;
        e.spinEnd = 360, e.spinEndVar = 180;
        break;
    case Art::Celebration:  // a fountain of coloured sparks for promotions and best scores
        e.name = "celebration";
        e.maxParticles = 300;
        e.duration = -1;
        e.life = 2.0, e.lifeVar = 0.5;
        // Sparks leave between 55 and 125 degrees, and gravity pulls the other way. At 650 against
        // 520 they peak after 1.25 seconds, about 406 units up, so even the shortest life of 1.5
        // seconds shows them starting to fall.
        e.speed = 650, e.speedVar = 160, e.angle = 90, e.angleVar = 35;
        e.gravityY = -520;
        e.start[0] = 0.8, e.start[1] = 0.7, e.start[2] = 0.4, e.start[3] = 1;
        e.startVar[0] = 0.2, e.startVar[1] = 0.3, e.startVar[2] = 0.4;
        e.finish[0] = 1, e.finish[1] = 0.9, e.finish[2] = 0.6, e.finish[3] = 0;
        e.finishVar[0] = 0.2, e.finishVar[1] = 0.3, e.finishVar[2] = 0.4;
        e.startSize = 36, e.startSizeVar = 14, e.finishSize = 14, e.finishSizeVar = 6;
        e.spinEnd = 720, e.spinEndVar = 360;
        e.varX = 320, e.varY = 10;
        break;
    default:
        break;
    }
    return e;
}

// A property list dict is a flat run of siblings in which each key is followed by its value, so
// every method writes the key first. The node is a light handle into the document, which must
// outlive the writer.
class DictWriter {
public:
    explicit DictWriter(pugi::xml_node d) : d_(d) {}
    void real(const char* k, double v) {
        key(k);
        // Default stream formatting keeps six significant digits, so 0.35 stays 0.35 and 90.0
        // becomes 90, without the long tails of full double precision.
        std::ostringstream s;
        s << v;
        d_.append_child("real").text().set(s.str().c_str());
    }
    void integer(const char* k, int v) {
        key(k);
        d_.append_child("integer").text().set(v);
    }
    void string(const char* k, const std::string& v) {
        key(k);
        d_.append_child("string").text().set(v.c_str());
    }

private:
    void key(const char* k) { d_.append_child("key").text().set(k); }
    pugi::xml_node d_;
};
}  // namespace

std::string particlePlist(const Asset& a) {
    Emitter e = recipe(a.art);
    pugi::xml_document doc;
    // The doctype has to come before the root element, so it is appended first.
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    DictWriter w(plist.append_child("dict"));
    // Keys in alphabetical order, as particle editors write them.
    static const char* const ch[4] = {"Red", "Green", "Blue", "Alpha"};
    w.real("angle", e.angle);
    w.real("angleVariance", e.angleVar);
    w.integer("blendFuncDestination", e.blendDst);
    w.integer("blendFuncSource", e.blendSrc);
    w.string("configName", e.name);
    w.real("duration", e.duration);
    if (e.emissionRate > 0) w.real("emissionRate", e.emissionRate);
    w.integer("emitterType", e.emitterType);
    // The joined name is a temporary that lives until the end of the call, long enough because
    // pugixml copies the text.
    for (int i = 0; i < 4; ++i) w.real((std::string("finishColor") + ch[i]).c_str(), e.finish[i]);
    for (int i = 0; i < 4; ++i) w.real((std::string("finishColorVariance") + ch[i]).c_str(), e.finishVar[i]);
    w.real("finishParticleSize", e.finishSize);
    w.real("finishParticleSizeVariance", e.finishSizeVar);
    w.real("gravityx", e.gravityX);
    w.real("gravityy", e.gravityY);
    w.integer("maxParticles", e.maxParticles);
    w.real("maxRadius", e.maxRadius);
    w.real("maxRadiusVariance", e.maxRadiusVar);
    w.real("minRadius", e.minRadius);
    w.real("minRadiusVariance", e.minRadiusVar);
    w.real("particleLifespan", e.life);
    w.real("particleLifespanVariance", e.lifeVar);
    w.real("radialAccelVariance", e.radialAccelVar);
    w.real("radialAcceleration", e.radialAccel);
    w.real("rotatePerSecond", e.rotatePerSecond);
    w.real("rotatePerSecondVariance", e.rotatePerSecondVar);
    w.real("rotationEnd", e.spinEnd);
    w.real("rotationEndVariance", e.spinEndVar);
    w.real("rotationStart", e.spinStart);
    w.real("rotationStartVariance", e.spinStartVar);
    w.real("sourcePositionVariancex", e.varX);
    w.real("sourcePositionVariancey", e.varY);
    // The source stays at zero; only the position variances above spread the particles around it.
    w.real("sourcePositionx", 0);
    w.real("sourcePositiony", 0);
    w.real("speed", e.speed);
    w.real("speedVariance", e.speedVar);
    for (int i = 0; i < 4; ++i) w.real((std::string("startColor") + ch[i]).c_str(), e.start[i]);
    for (int i = 0; i < 4; ++i) w.real((std::string("startColorVariance") + ch[i]).c_str(), e.startVar[i]);
    w.real("startParticleSize", e.startSize);
    w.real("startParticleSizeVariance", e.startSizeVar);
    w.real("tangentialAccelVariance", e.tangentialAccelVar);
    w.real("tangentialAcceleration", e.tangentialAccel);
    w.string("textureFileName", a.label);
    std::ostringstream out;
    // The tree has no declaration node, so pugixml puts the XML declaration in front by itself.
    doc.save(out, "    ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace assetgen
