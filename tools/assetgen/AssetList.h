// The one list of every asset the game names: images, sprite frames and frame
// animations, the sprite sheet, fonts, particle files and sounds. The generator
// walks it, and the asset tests check the generated folder against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

enum class Kind {
    Frame,         // a sprite frame in the sprite sheet
    Image,         // an image file of its own (.png or .jpg)
    Animation,     // numbered sprite frames: name is a printf pattern, first..last
    Sheet,         // the sprite sheet's frame list (.plist) and its texture
    BitmapFont,    // a text .fnt file and its page image
    TrueTypeFont,  // a .ttf copied from a free system font
    Particle,      // a particle property list; its texture is an Image entry
    Music,         // background music: "x.aac" is written as "x.wav"
    Effect,        // sound effect: "x.aac" is written as "x.wav"
};

// Which painter draws an image or frame, or which recipe makes a font,
// particle effect or sound.
enum class Art {
    None,
    // user-interface pieces
    Button,       // rounded bevelled button with its words
    TextBanner,   // heading words drawn as word art
    TitleLogo,    // the game's title
    Panel,        // translucent nine-slice panel
    InnerPanel,   // lighter translucent nine-slice panel
    Bar,          // translucent bar (notices, rows, count panel)
    PausePanel,
    StoreBox,
    IconBox,
    Board,
    DropDown,
    Chevron,      // label "up" or "down"
    Ribbon,       // a ribbon banner with its words in the lower half
    ColourBox,    // power-up box in the colour given
    Shade,        // full-screen translucent grey
    Flash,        // full-screen translucent red
    // icons
    Bomb, Rocket, Shield, Heart, Hearts, Coin, Social, Bird, Star, Podium, Speaker, SpeakerOff, Info,
    PauseIcon, Dynamite, Rank, Advert,
    // scenery
    Battlefield, Sky, FarHills, Hills, MidGround, ForeGround, Poster, White,
    // animations
    Fighter, Tank, StudioLogo,
    // particle textures
    ParticleBlob, ParticleSpark,
    // bitmap fonts
    FontOutlined, FontShadowed,
    // true-type fonts
    FontSans, FontCartoon,
    // particle effects
    BombBlast, BigBlast, ShieldSparkles, Celebration,
    // sounds
    MusicTitle, MusicBattle, Click, Kill, Grenade, ShieldHit, LifeLost, Blast, CoinDing, PowerUp, Purchase,
    Fanfare, Chime,
};

struct Colour {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

enum Flags : unsigned {
    Rotate = 1,    // store the frame rotated in the sheet; for an animation, frames 3, 8, 13, ...
    NoTrim = 2,    // keep the frame's full rectangle (nine-slice images)
    AlsoFile = 4,  // also write the frame as an image file of its own
};

struct Asset {
    std::string name;  // file or frame name; for animations a printf pattern such as "bh/%04d"
    Kind kind;
    Art art;
    int width = 0, height = 0;  // pixels (design units) of an image or frame
    std::string label;          // the words it shows, or a detail for its painter
    Colour colour;
    int first = 0, last = 0;    // animation frame numbers, inclusive
    unsigned flags = 0;
    int number = 0;             // rank number for rank icons
};

// The whole list, in a fixed order.
const std::vector<Asset>& assetList();
// The entry with this exact name, or null.
const Asset* findAsset(const std::string& name);

// Name of the sprite sheet's frame list and its texture.
extern const char* const kSheetName;    // "sprite2.plist"
extern const char* const kSheetTexture;  // "sprite2.png"

// The frame name of animation frame n ("bh/%04d", 7 -> "bh/0007").
std::string animationFrameName(const Asset& a, int n);
// Whether frame n of the asset (n ignored for single frames) is stored rotated.
bool storedRotated(const Asset& a, int n = 0);
// Every sprite-frame name in the sheet: frames, and every frame of every animation.
std::vector<std::string> frameNames();
// The file written for a sound: "x.aac" -> "x.wav".
std::string soundFileName(const std::string& name);
// The page image of a bitmap font: "RegularFont.fnt" -> "RegularFont.png".
std::string fontPageName(const std::string& fnt);
// Every file the generator writes into the asset folder.
std::vector<std::string> generatedFiles();

}  // namespace assetgen
