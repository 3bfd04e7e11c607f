/*
 * Holds the asset table and the queries that are derived from it. Small builder helpers fill in
 * Asset records, build() puts them in one vector, and assetList() hands out that single constant
 * vector for the rest of the program. findAsset, frameNames and generatedFiles all read the same
 * vector, so a new row reaches the lookup, the sheet and the file list without further edits. The
 * remaining functions turn one row into names and facts that depend on its kind. The table and the
 * lookup index are built on first use, so callers need no set-up step.
 */
#include "tools/assetgen/AssetList.h"

#include <cstdio>
#include <unordered_map>

namespace assetgen {

// The extern declarations in the header give these constants external linkage. A const pointer at
// namespace scope would otherwise stay private to this file and other files would fail to link.
const char* const kSheetName = "sprite2.plist";
const char* const kSheetTexture = "sprite2.png";

namespace {

// Arguments left out give an empty label, opaque white and no flags. The two zeros before the
// flags are the animation range and the last one is the rank number, neither of which a plain
// frame uses. The values are matched to the fields of Asset by position, so a reordered struct
// could still compile with numbers in the wrong fields.
Asset frame(const char* name, Art art, int w, int h, const char* label = "", Colour c = {}, unsigned flags = 0) {
    return Asset{name, Kind::Frame, art, w, h, label, c, 0, 0, flags, 0};
}
// There is no flags parameter because Rotate, NoTrim and AlsoFile describe how a frame is kept in
// the sheet, and a separate image file is not kept there.
Asset image(const char* name, Art art, int w, int h, const char* label = "", Colour c = {}) {
    return Asset{name, Kind::Image, art, w, h, label, c, 0, 0, 0, 0};
}
// The kind is a parameter because the rank icons are split: those of Kind::Frame reach frameNames,
// while ranks 8 to 10 are Kind::Image and reach generatedFiles. The size is fixed at 220 by 220
// for both.
Asset rank(const char* name, Kind kind, int number, Colour c, unsigned flags = 0) {
    return Asset{name, kind, Art::Rank, 220, 220, "", c, 0, 0, flags, number};
}
// The pattern is stored in the name field and later used as a printf format with one int, so it
// must hold exactly one integer conversion such as %04d. Both first and last belong to the
// animation.
Asset anim(const char* pattern, Art art, int w, int h, int first, int last, unsigned flags = 0) {
    return Asset{pattern, Kind::Animation, art, w, h, "", {}, first, last, flags, 0};
}
// One size fills both width and height, so RegularFont.fnt with 34 is stored as 34 by 34. The
// sheet, the particle files, the TrueType fonts and the sounds leave it at 0.
Asset other(const char* name, Kind kind, Art art, const char* label = "", int size = 0) {
    return Asset{name, kind, art, size, size, label, {}, 0, 0, 0, 0};
}

// No alpha is given, so these colours take the default of 255 and are opaque.
constexpr Colour kRed{205, 55, 40}, kGreen{55, 165, 60}, kOrange{230, 145, 30}, kBlue{55, 105, 200},
    kPurple{140, 75, 195}, kGold{225, 175, 30}, kTeal{35, 150, 165}, kOlive{110, 125, 55};

// The row order is also the order of the results of frameNames and generatedFiles. Names have to
// be unique across all kinds, because findAsset keeps one entry for each name. A particle row
// carries its texture's file name in the label, and that texture needs an Image row of its own to
// be listed among the generated files.
std::vector<Asset> build() {
    return {
        // The sprite sheet that holds every frame below.
        other(kSheetName, Kind::Sheet, Art::None),

        // Buttons.
        frame("backbtn.png", Art::Button, 180, 90, "BACK", kRed, Rotate),
        frame("playbtn.png", Art::Button, 180, 90, "PLAY", kGreen, Rotate),
        frame("replaybtn.png", Art::Button, 180, 90, "REPLAY", kOrange),
        frame("menubtn.png", Art::Button, 180, 90, "MENU", kBlue),
        frame("storebtn.png", Art::Button, 180, 90, "STORE", kPurple),
        frame("nextbutton.png", Art::Button, 200, 90, "NEXT >", kBlue, AlsoFile),
        frame("prevbutton.png", Art::Button, 200, 90, "< PREV", kBlue, AlsoFile),
        frame("Start_startpage.png", Art::Button, 440, 140, "START", kGreen),
        frame("earn.png", Art::Button, 460, 110, "FREE COINS", kGold),
        frame("howtoplay_startpage.png", Art::Button, 340, 100, "HOW TO PLAY", kTeal),
        frame("armyourself_button.png", Art::Button, 460, 120, "GO TO STORE", kPurple),
        frame("armyourself_play.png", Art::Button, 460, 120, "PLAY", kGreen),

        // Headings and titles.
        frame("zarketatitle.png", Art::TitleLogo, 520, 160, "ZARKETA|ASSAULT", {235, 190, 40}),
        frame("howtoplay_text.png", Art::TextBanner, 560, 100, "HOW TO PLAY", {255, 220, 70}),
        frame("rankformissions.png", Art::TextBanner, 600, 100, "MISSION RANK", {255, 220, 70}),
        frame("store_text.png", Art::TextBanner, 400, 80, "STORE", {255, 220, 70}),
        frame("leaderboard_text.png", Art::TextBanner, 600, 100, "LEADERBOARD", {255, 220, 70}, AlsoFile),
        frame("rank_text.png", Art::TextBanner, 200, 70, "RANK", {120, 230, 255}, AlsoFile),
        frame("name_text.png", Art::TextBanner, 200, 70, "NAME", {120, 230, 255}, AlsoFile),
        frame("scores.png", Art::TextBanner, 260, 70, "SCORES", {120, 230, 255}, AlsoFile),
        frame("gameovertext.png", Art::TextBanner, 560, 110, "GAME OVER", {240, 60, 40}),
        frame("gameover_text.png", Art::Ribbon, 640, 160, "MISSION FAILED", {255, 255, 255}),
        frame("pausetext.png", Art::TextBanner, 420, 100, "PAUSED", {255, 220, 70}),
        frame("armyourself_text.png", Art::TextBanner, 620, 110, "ARM YOURSELF", {255, 220, 70}),
        frame("selectammunition_text.png", Art::TextBanner, 640, 60, "SELECT YOUR AMMUNITION", {230, 230, 230},
              Rotate),
        frame("earnfreecoins_text.png", Art::TextBanner, 600, 90, "EARN FREE COINS", {255, 220, 70}),

        // Panels (the first three are stretched as nine-slice images).
        frame("transparentbg.png", Art::Panel, 160, 160, "", {}, NoTrim),
        frame("innertransparentbg.png", Art::InnerPanel, 160, 160, "", {}, NoTrim),
        frame("innertransparentbg2.png", Art::Bar, 660, 120, "", {}, NoTrim),
        frame("pausescene_bg.png", Art::PausePanel, 1000, 600),
        frame("storebox.png", Art::StoreBox, 600, 360, "", {}, NoTrim),
        frame("missionsiconbox.png", Art::IconBox, 300, 300),

        // In-game heads-up display.
        frame("redbox_powerup.png", Art::ColourBox, 100, 100, "", {200, 45, 45}),
        frame("purplebox_powerup.png", Art::ColourBox, 100, 100, "", {130, 60, 190}),
        frame("greenbox_powerup.png", Art::ColourBox, 100, 100, "", {50, 160, 60}),
        frame("bazooka_powerup.png", Art::Rocket, 90, 90),
        frame("shield_powerup.png", Art::Shield, 100, 100),
        frame("bomb_powerup.png", Art::Bomb, 90, 90),
        frame("life_gamepage.png", Art::Heart, 70, 64),
        frame("coin.png", Art::Coin, 80, 80),
        frame("pausebtn.png", Art::PauseIcon, 90, 90),

        // Icons of the menus, the store and the tutorial.
        frame("bombicon.png", Art::Bomb, 120, 120),
        frame("shakabulaicon.png", Art::Rocket, 120, 120, "blast"),
        frame("shieldicon.png", Art::Shield, 120, 120),
        frame("extralifeicon.png", Art::Heart, 120, 120, "+1"),
        frame("extralivesicon.png", Art::Hearts, 120, 120, "+3"),
        frame("fbicon.png", Art::Social, 100, 100, "f", {}, Rotate),
        frame("twittericon.png", Art::Bird, 100, 100),
        frame("rateusicon.png", Art::Star, 100, 100),
        frame("adsicon.png", Art::Advert, 100, 100),
        frame("leaderboardicon.png", Art::Podium, 300, 300),
        frame("soundbtn_startpage.png", Art::Speaker, 120, 120),
        frame("nosound_startpage.png", Art::SpeakerOff, 120, 120),
        frame("ibuttonforcredits.png", Art::Info, 100, 100),
        frame("armyourself_tnt.png", Art::Dynamite, 240, 150),

        // Rank icons: ranks 1 to 7 and 11 are frames, 8 to 10 image files.
        rank("secondlieutenanticon.png", Kind::Frame, 1, {60, 120, 60}, Rotate),
        rank("firstlieutenanticon.png", Kind::Frame, 2, {50, 100, 150}),
        rank("captainicon.png", Kind::Frame, 3, {40, 70, 140}),
        rank("majoricon.png", Kind::Frame, 4, {130, 80, 30}),
        rank("lieutenantcolonelicon.png", Kind::Frame, 5, {110, 40, 110}),
        rank("colonelicon.png", Kind::Frame, 6, {150, 40, 40}),
        rank("brigadiergeneralicon.png", Kind::Frame, 7, {30, 110, 120}),
        rank("twostars.png", Kind::Image, 8, {40, 50, 90}),
        rank("threestars.png", Kind::Image, 9, {90, 30, 60}),
        rank("fourstars.png", Kind::Image, 10, {20, 20, 20}),
        rank("generalofthearmyicon.png", Kind::Frame, 11, {120, 90, 10}),

        // Frame animations.
        anim("bh/%04d", Art::Fighter, 200, 300, 0, 51, Rotate),
        anim("start/%04d", Art::Tank, 480, 240, 0, 33),
        anim("logo/%04d", Art::StudioLogo, 320, 200, 1, 48),

        // Full-screen pictures and the title panorama.
        image("BG.jpg", Art::Battlefield, 1920, 1080),
        image("poster.jpg", Art::Poster, 1920, 1080),
        image("whitebh.jpg", Art::White, 1920, 1080),
        image("ashbg.png", Art::Shade, 1920, 1080),
        image("redbg.png", Art::Flash, 1920, 1080),
        image("sky.png", Art::Sky, 1920, 1080),
        image("background2.png", Art::FarHills, 1920, 820),
        image("background-1.png", Art::Hills, 1920, 700),
        image("mid-ground.png", Art::MidGround, 1920, 1080),
        image("fore-ground.png", Art::ForeGround, 1920, 280),

        // Image files of the menus and the heads-up display.
        image("board.png", Art::Board, 330, 200),
        image("dropdownbg.png", Art::DropDown, 260, 600),
        image("chevron-down.png", Art::Chevron, 90, 60, "down"),
        image("chevron-up.png", Art::Chevron, 90, 60, "up"),
        image("missions.png", Art::Button, 200, 80, "MISSIONS", kOlive),

        // Particle effects and their textures.
        image("blast_particle.png", Art::ParticleBlob, 64, 64),
        image("spark_particle.png", Art::ParticleSpark, 32, 32),
        other("bombexplosion4.plist", Kind::Particle, Art::BombBlast, "blast_particle.png"),
        other("bombexplosion3.plist", Kind::Particle, Art::BigBlast, "blast_particle.png"),
        other("bombsparkles3.plist", Kind::Particle, Art::ShieldSparkles, "spark_particle.png"),
        other("highscore2.plist", Kind::Particle, Art::Celebration, "spark_particle.png"),

        // Fonts.
        other("RegularFont.fnt", Kind::BitmapFont, Art::FontOutlined, "", 34),
        other("RegularFont2.fnt", Kind::BitmapFont, Art::FontShadowed, "", 30),
        other("Vanilla.ttf", Kind::TrueTypeFont, Art::FontSans),
        other("TOONISH.ttf", Kind::TrueTypeFont, Art::FontCartoon),

        // Music (the battle plays "TitleScene", the title plays "game_scene").
        other("TitleScene.aac", Kind::Music, Art::MusicBattle),
        other("game_scene.aac", Kind::Music, Art::MusicTitle),

        // Sound effects.
        other("click_button.aac", Kind::Effect, Art::Click),
        other("terrorist_killed.aac", Kind::Effect, Art::Kill),
        other("grenade.aac", Kind::Effect, Art::Grenade),
        other("shield.aac", Kind::Effect, Art::ShieldHit),
        other("shield_ricohet2.aac", Kind::Effect, Art::LifeLost),
        other("shakabula.aac", Kind::Effect, Art::Blast),
        other("coin.aac", Kind::Effect, Art::CoinDing),
        other("powerupactive.aac", Kind::Effect, Art::PowerUp),
        other("purchase_sound.aac", Kind::Effect, Art::Purchase),
        other("rankup.aac", Kind::Effect, Art::Fanfare),
        other("logosound.aac", Kind::Effect, Art::Chime),
    };
}

// Cuts at the last dot, so "shield_ricohet2.aac" with ".wav" becomes "shield_ricohet2.wav". A name
// without a dot just gets the extension appended. It expects a bare file name, since a dot in a
// folder name would count as well.
std::string replaceExtension(const std::string& name, const char* ext) {
    auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

}  // namespace

// Returns a reference to the one shared vector, so pointers and references to its entries stay
// valid while the program runs.
const std::vector<Asset>& assetList() {
    // A function-local static is built on the first call, and the language makes that first call
    // thread-safe. Other static objects may therefore call this during their own start-up.
    static const std::vector<Asset> list = build();
    return list;
}

// The lookup takes the name as stored in the table. An animation is found by its pattern
// "bh/%04d", not by a frame name such as "bh/0007", and a sound by its ".aac" name, not by the
// ".wav" name.
const Asset* findAsset(const std::string& name) {
    static const std::unordered_map<std::string, const Asset*> index = [] {
        // The index stores pointers into the shared vector instead of copies. This works only
        // because that vector is const and never reallocates.
        std::unordered_map<std::string, const Asset*> m;
        // With a repeated name the later row would replace the earlier one in the index, although
        // both would still appear when the list is walked.
        for (const auto& a : assetList()) m[a.name] = &a;
        return m;
    }();
    // Uses find rather than operator[], which would insert a null entry for an unknown name and
    // does not compile on a const map.
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// Rotation needs the Rotate flag first; the frame number then matters for animations only.
bool storedRotated(const Asset& a, int n) {
    if (!(a.flags & Rotate)) return false;
    // One frame in five is rotated, beginning with 3. For "bh/%04d", which runs from 0 to 51,
    // these are 3, 8, 13 and so on up to 48, ten frames in all.
    return a.kind != Kind::Animation || n % 5 == 3;
}

// The name itself is the format string. It must come from an Animation row, because a percent sign
// in any other name would be read as a conversion.
std::string animationFrameName(const Asset& a, int n) {
    // snprintf never writes past the buffer and always ends the text, so a longer name would be
    // cut to 127 characters.
    char buf[128];
    std::snprintf(buf, sizeof buf, a.name.c_str(), n);
    return buf;
}

// Lists what goes into the sheet, not what is written as files; generatedFiles covers the files.
std::vector<std::string> frameNames() {
    std::vector<std::string> out;
    for (const auto& a : assetList()) {
        if (a.kind == Kind::Frame) out.push_back(a.name);
        // The range includes both ends: "logo/%04d" with 1 to 48 gives "logo/0001" to "logo/0048",
        // which is 48 names.
        if (a.kind == Kind::Animation)
            for (int n = a.first; n <= a.last; ++n) out.push_back(animationFrameName(a, n));
    }
    return out;
}

// The table keeps the ".aac" names, so code that looks for the file on disk has to go through this
// function.
std::string soundFileName(const std::string& name) { return replaceExtension(name, ".wav"); }

// makeBitmapFont takes the page name as an argument, so the caller should pass this result to keep
// the .fnt text and the file list in agreement.
std::string fontPageName(const std::string& fnt) { return replaceExtension(fnt, ".png"); }

// Some rows give no file, some one and some two, so the result does not line up with assetList by
// index.
std::vector<std::string> generatedFiles() {
    std::vector<std::string> out;
    for (const auto& a : assetList()) {
        // The switch names every Kind and has no default, which lets the compiler warn when a new
        // kind is added without a decision here.
        switch (a.kind) {
        case Kind::Frame:
            // A frame normally lives in the sheet only. With AlsoFile, as for "nextbutton.png", it
            // is in the sheet and on disk under the same name.
            if (a.flags & AlsoFile) out.push_back(a.name);
            break;
        case Kind::Image:
        case Kind::TrueTypeFont:
        case Kind::Particle:
            out.push_back(a.name);
            break;
        case Kind::Sheet:
            out.push_back(a.name);
            // The texture has no row of its own, so it is added here beside the frame list.
            out.push_back(kSheetTexture);
            break;
        case Kind::BitmapFont:
            out.push_back(a.name);
            // The page image has no row either: "RegularFont.fnt" brings "RegularFont.png" with
            // it.
            out.push_back(fontPageName(a.name));
            break;
        case Kind::Music:
        case Kind::Effect:
            // Only the converted name is listed, because no file is written under the ".aac" name.
            out.push_back(soundFileName(a.name));
            break;
        // Animation frames exist in the sheet alone, so they add no file.
        case Kind::Animation:
            break;
        }
    }
    return out;
}

}  // namespace assetgen
