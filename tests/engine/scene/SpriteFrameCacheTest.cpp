// Sprite sheets: frame lists in their common layouts, textures from image
// files, and sprites made from both.
#include "tests/engine/AssetFolder.h"

#include "engine/app/Director.h"
#include "engine/scene/PropertyList.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureCache.h"
#include "engine/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace engine;

// The folder is declared before the driver because driverOptions() is called on it, and being
// destroyed in reverse order it outlives the driver. The other tests here that load files keep the
// same order.
TEST(SpriteFrameCacheTest, ReadsFrameOffsetRotatedSourceSizeLists) {
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameCount(), 2u);

    SpriteFrame* button = cache->getSpriteFrameByName("btn.png");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getRect(), Rect(0, 0, 20, 10));
    EXPECT_FALSE(button->isRotated());
    EXPECT_EQ(button->getOriginalSize(), Size(20, 10));
    ASSERT_NE(button->getTexture(), nullptr);
    EXPECT_EQ(button->getTexture()->getPixelsWide(), 64);

    SpriteFrame* fighter = cache->getSpriteFrameByName("bh/0000");
    ASSERT_NE(fighter, nullptr);
    // This frame is a trimmed one: 16 by 24 is cut from an untrimmed 24 by 32, and the offset is
    // reported beside the rect instead of being worked into it.
    EXPECT_EQ(fighter->getRect(), Rect(20, 0, 16, 24));
    EXPECT_TRUE(fighter->isRotated());
    EXPECT_EQ(fighter->getOffset(), Vec2(2, -3));
    EXPECT_EQ(fighter->getOriginalSize(), Size(24, 32));
    // Comparing pointers shows that both frames hold the same texture object, not two loads of the
    // same image.
    EXPECT_EQ(fighter->getTexture(), button->getTexture()) << "one texture per sheet";
}

TEST(SpriteFrameCacheTest, ReadsTextureRectListsWithAliases) {
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format3.plist"));
    SpriteFrame* coin = cache->getSpriteFrameByName("coin.png");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->getRect(), Rect(40, 40, 12, 12));
    EXPECT_EQ(coin->getOffset(), Vec2(-1, 1));
    EXPECT_EQ(coin->getOriginalSize(), Size(14, 14));
    // An alias gives back the very frame object of the name it stands for, not an equal copy. A
    // name that is neither a frame nor an alias gives null.
    EXPECT_EQ(cache->getSpriteFrameByName("money.png"), coin);
    EXPECT_EQ(cache->getSpriteFrameByName("nothing.png"), nullptr);
}

TEST(SpriteFrameCacheTest, LoadingTwiceAddsNothingAndFailuresAreReported) {
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    SpriteFrame* before = cache->getSpriteFrameByName("btn.png");
    // A repeated load still returns true. The frame pointer taken before it must stay the one in
    // the cache, so a second load may not replace frames that are already there.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("btn.png"), before);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("sheet_format2.plist"));

    EXPECT_FALSE(cache->addSpriteFramesWithFile("no_such_sheet.plist"));
    EXPECT_TRUE(driver.hasLog("frame list \"no_such_sheet.plist\" not found"));
    // This list is found but its image is not. The load fails as a whole: the image is named in
    // the log, and the frame the list describes is not left behind without a texture.
    EXPECT_FALSE(cache->addSpriteFramesWithFile("sheet_missing_image.plist"));
    EXPECT_TRUE(driver.hasLog("nowhere.png"));
    EXPECT_EQ(cache->getSpriteFrameByName("lost.png"), nullptr);
}

TEST(SpriteFrameCacheTest, SpritesTakeTheUntrimmedSizeOfTheirFrame) {
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist");
    Sprite* s = Sprite::createWithSpriteFrameName("bh/0000");
    ASSERT_NE(s, nullptr);
    // The content size is the 24 by 32 of the untrimmed image, not the 16 by 24 of the rect, so
    // trimming a sheet does not move what is laid out around the sprite.
    EXPECT_EQ(s->getContentSize(), Size(24, 32));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    s->setScale(1.5f);
    s->setPosition(100, 100);
    // Scaled by 1.5, 24 by 32 becomes 36 by 48. The anchor in the middle puts the corner half of
    // that away from the position: 100 - 18 = 82 and 100 - 24 = 76.
    EXPECT_EQ(s->getBoundingBox(), Rect(82, 76, 36, 48));

    EXPECT_TRUE(s->setSpriteFrame("btn.png"));
    EXPECT_EQ(s->getContentSize(), Size(20, 10));
    // Setting a missing frame returns false and keeps the frame the sprite had, whereas creating a
    // sprite from a missing frame gives null.
    EXPECT_FALSE(s->setSpriteFrame("absent.png"));
    EXPECT_EQ(s->getContentSize(), Size(20, 10)) << "unchanged by a missing frame";
    EXPECT_EQ(Sprite::createWithSpriteFrameName("absent.png"), nullptr);
    EXPECT_TRUE(driver.hasLog("no sprite frame named \"absent.png\""));
}

TEST(SpriteFrameCacheTest, ImageFilesLoadOnceThroughTheTextureCache) {
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    TextureCache* textures = driver.director()->getTextureCache();
    Sprite* a = Sprite::create("sheet.png");
    Sprite* b = Sprite::create("sheet.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getTexture(), b->getTexture());
    // The exact count relies on sheet.png being the only image loaded so far; loading another one
    // above this line would change it.
    EXPECT_EQ(textures->getTextureCount(), 1u);
    EXPECT_EQ(a->getContentSize(), Size(64, 64));
    ASSERT_NE(a->getTexture()->getSurface(), nullptr);

    EXPECT_EQ(Sprite::create("missing.jpg"), nullptr);
    EXPECT_TRUE(driver.hasLog("image \"missing.jpg\" not found"));
    // A sprite made without an image is valid and has no size. It takes its size from the texture
    // it is given later, here 64 by 64.
    Sprite* empty = Sprite::create();
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_TRUE(empty->setTexture("sheet.png"));
    EXPECT_EQ(empty->getContentSize(), Size(64, 64));
}

TEST(PropertyListTest, ReadsEveryValueKind) {
    std::string error;
    Value v = PropertyList::parse(
        "<plist><dict><key>i</key><integer>-7</integer><key>r</key><real>2.5</real>"
        "<key>t</key><true/><key>f</key><false/><key>s</key><string>a &amp; b</string>"
        "<key>a</key><array><integer>1</integer><string>x</string></array>"
        "<key>d</key><dict><key>k</key><string>v</string></dict></dict></plist>",
        &error);
    // This has to stop the test on failure, since the lines below read the value as a map. The
    // parser's reason is printed with the failure.
    ASSERT_EQ(v.getType(), Value::Type::MAP) << error;
    const ValueMap& m = v.asValueMap();
    EXPECT_EQ(m.at("i").asInt(), -7);
    EXPECT_DOUBLE_EQ(m.at("r").asDouble(), 2.5);
    EXPECT_TRUE(m.at("t").asBool());
    EXPECT_FALSE(m.at("f").asBool());
    EXPECT_EQ(m.at("s").asString(), "a & b");
    EXPECT_EQ(m.at("a").asValueVector().size(), 2u);
    EXPECT_EQ(m.at("d").asValueMap().at("k").asString(), "v");

    // Elements left open give a null value and a reason, not the part that was read before the
    // text ended.
    EXPECT_TRUE(PropertyList::parse("<plist><dict>", &error).isNull());
    EXPECT_FALSE(error.empty());
    // A top element of no property-list kind fails with a reason too.
    error.clear();
    // The error text was emptied just above, so what is found in it comes from this call. It has
    // to name the unknown tag.
    EXPECT_TRUE(PropertyList::parse("<plist><dcit><key>a</key></dcit></plist>", &error).isNull());
    EXPECT_NE(error.find("<dcit>"), std::string::npos) << error;
}

TEST(PropertyListTest, ParsesGeometryTexts) {
    EXPECT_EQ(PropertyList::parseRect("{{1,2},{3,4}}"), Rect(1, 2, 3, 4));
    // Spaces after commas, signs and fractions are accepted.
    EXPECT_EQ(PropertyList::parseRect("{{-1.5, 2}, {3.25,4}}"), Rect(-1.5f, 2, 3.25f, 4));
    EXPECT_EQ(PropertyList::parseVec2("{-3,7}"), Vec2(-3, 7));
    EXPECT_EQ(PropertyList::parseSize("{24,32}"), Size(24, 32));
    // A rect with only its first pair gives the zero rect as a whole, not a rect at 1,2 without a
    // size.
    EXPECT_EQ(PropertyList::parseRect("{{1,2}}"), Rect::ZERO);
    EXPECT_EQ(PropertyList::parseVec2("garbage"), Vec2::ZERO);
}

TEST(SpriteFrameCacheTest, ADerivedInitMayUseTheSpriteInitialisers) {
    // The override calls one of the sprite's own initialisers from inside init(). Were that
    // initialiser to call the virtual init() in turn, it would land in this override again and
    // never end. The sheet has to be loaded before create(), because the frame is looked up by
    // name during it.
    class Fighter : public Sprite {
    public:
        ZK_CREATE_FUNC(Fighter)
        bool init() override { return initWithSpriteFrameName("bh/0000"); }
    };
    enginetest::AssetFolder folder;
    TestDriver driver(folder.driverOptions());
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist");
    Fighter* f = Fighter::create();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getContentSize(), Size(24, 32));
}
