// Labels, nine-slice images, menus, the scroll view's clipping and the fade
// transition on the offscreen target.
#include "RenderSupport.h"

#include "engine/app/TransitionScene.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using namespace rendertest;

namespace {
// Builds small scenes on the black offscreen output, draws them and judges the result by colour
// alone. Exact pixels are read where the geometry is known beforehand; where glyph shapes or image
// files decide it, matching pixels are counted and litOutside checks that nothing spills past the
// node's bounding box. A change to a node reaches the pixels only when another frame is drawn, so
// the tests step the stage or the driver before reading again. Fonts and the sprite sheet are
// loaded by name and must be found at run time.
const Color4B BLACK(0, 0, 0, 255), WHITE(255, 255, 255, 255), RED(255, 0, 0, 255), GREEN(0, 255, 0, 255),
    BLUE(0, 0, 255, 255), YELLOW(255, 255, 0, 255), GREY(128, 128, 128, 255);

// Lets through nearly black values below 8 a channel, so a faint blended edge does not count as
// lit.
bool isBlack(Color4B c) { return c.r < 8 && c.g < 8 && c.b < 8; }

// Pixels outside a design rectangle (grown by `margin` output pixels) that are not black.
int litOutside(const Stage& stage, const Rect& design, int margin) {
    // Design y runs up and output y down, so the rectangle's top edge, getMaxY, gives the smaller
    // row: a becomes the top-left output corner and b the bottom-right one.
    Vec2 a = stage.offscreen->designToPixel(Vec2(design.getMinX(), design.getMaxY()));
    Vec2 b = stage.offscreen->designToPixel(Vec2(design.getMaxX(), design.getMinY()));
    int n = 0;
    for (int y = 0; y < stage.offscreen->getHeight(); ++y)
        for (int x = 0; x < stage.offscreen->getWidth(); ++x) {
            // The corners are fractional when the box does not end on a pixel border; the margin
            // excuses pixels that are only partly covered there.
            bool inside = x >= a.x - margin && x <= b.x + margin && y >= a.y - margin && y <= b.y + margin;
            if (!inside && !isBlack(stage.at(x, y))) ++n;
        }
    return n;
}

// 30 x 30: 10 x 10 corners red, green (top) and blue, yellow (bottom), grey edges, white centre.
SpriteFrame* cornersFrame() {
    Texture2D* texture = makeTexture(30, 30, [](int x, int y) {
        // Integer division sorts the pixels into a 3 x 3 grid: x 25, y 4 gives column 2, row 0,
        // hence green.
        int col = x / 10, row = y / 10;
        if (row == 0 && col == 0) return RED;
        if (row == 0 && col == 2) return GREEN;
        if (row == 2 && col == 0) return BLUE;
        if (row == 2 && col == 2) return YELLOW;
        if (row == 1 && col == 1) return WHITE;
        return GREY;
    });
    return SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30));
}

}  // namespace

TEST(RenderLabel, TrueTypeTextIsDrawnInItsColourInsideItsBox) {
    Stage stage(Size(400, 200));
    Label* label = Label::createWithTTF("HHHH", "Vanilla.ttf", 40);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->setPosition(Vec2(200, 100));
    stage.scene->addChild(label);
    stage.frame();
    // Counts the solid inside of the letters; edge pixels blended towards the black background
    // fall below 200 and are left out.
    int red = stage.countPixels([](Color4B c) { return c.r > 200 && c.g < 40 && c.b < 40; });
    EXPECT_GT(red, 200);
    EXPECT_EQ(litOutside(stage, label->getBoundingBox(), 1), 0);
    // Nothing of any other hue.
    EXPECT_EQ(stage.countPixels([](Color4B c) { return c.g > 40 || c.b > 40; }), 0);

    // The node colour tints white text.
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setColor(Color3B(0, 255, 0));
    stage.frame();
    // White text times the green node colour gives pure green; any red above 40 would mean the
    // tint had not reached part of the text.
    EXPECT_GT(stage.countPixels([](Color4B c) { return c.g > 200 && c.r < 40 && c.b < 40; }), 200);
    EXPECT_EQ(stage.countPixels([](Color4B c) { return c.r > 40; }), 0);
}

TEST(RenderLabel, StrokeSurroundsTheFillInItsOwnColour) {
    Stage stage(Size(400, 200));
    Label* label = Label::createWithTTF("HH", "Vanilla.ttf", 60);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableOutline(Color4B(0, 0, 255, 255), 4);
    label->setColor(Color3B(255, 255, 255));
    label->setPosition(Vec2(200, 100));
    stage.scene->addChild(label);
    stage.frame();
    // The two conditions exclude each other, so a blended pixel where red fill meets blue stroke
    // is not counted for both.
    int fill = stage.countPixels([](Color4B c) { return c.r > 200 && c.b < 60; });
    int stroke = stage.countPixels([](Color4B c) { return c.b > 200 && c.r < 60; });
    EXPECT_GT(fill, 100);
    EXPECT_GT(stroke, 100);
    EXPECT_EQ(litOutside(stage, label->getBoundingBox(), 1), 0);
    // Tinting the node leaves the stroke alone.
    label->setColor(Color3B(0, 0, 0));
    stage.frame();
    // A black node colour multiplies the red fill down to nothing, while the blue count must stay
    // high because the stroke does not take the tint.
    EXPECT_EQ(stage.countPixels([](Color4B c) { return c.r > 60; }), 0);
    EXPECT_GT(stage.countPixels([](Color4B c) { return c.b > 200; }), 100);
}

TEST(RenderLabel, BitmapFontGlyphsComeFromThePage) {
    Stage stage(Size(400, 200));
    Label* label = Label::createWithBMFont("RegularFont.fnt", "HELLO");
    ASSERT_NE(label, nullptr);
    label->setColor(Color3B(0, 255, 0));
    label->setPosition(Vec2(200, 100));
    stage.scene->addChild(label);
    stage.frame();
    EXPECT_GT(stage.countPixels([](Color4B c) { return c.g > 150 && c.r < 60 && c.b < 60; }), 100);
    EXPECT_EQ(stage.countPixels([](Color4B c) { return c.r > 60 || c.b > 60; }), 0);
    EXPECT_EQ(litOutside(stage, label->getBoundingBox(), 1), 0);
    // A new text moves the pixels: a single letter lights fewer.
    int before = stage.countPixels([](Color4B c) { return !isBlack(c); });
    // One narrow letter in place of five; a third of the old count leaves room for letters of
    // different widths.
    label->setString("I");
    stage.frame();
    EXPECT_LT(stage.countPixels([](Color4B c) { return !isBlack(c); }), before / 3);
}

TEST(RenderScale9, CornersKeepTheirSizeAtAnySize) {
    Stage stage;  // 200 x 100
    // The inner rectangle marks the middle 10 x 10 as the stretching part, which leaves borders 10
    // wide on each side.
    ui::Scale9Sprite* box = ui::Scale9Sprite::createWithSpriteFrame(cornersFrame(), Rect(10, 10, 10, 10));
    box->setContentSize(Size(100, 60));
    box->setAnchorPoint(Vec2(0, 0));
    box->setPosition(Vec2(50, 20));  // output x 50..150, y 20..80
    stage.scene->addChild(box);
    stage.frame();
    EXPECT_EQ(stage.at(50, 20), RED);
    EXPECT_EQ(stage.at(58, 28), RED);
    // Eleven pixels in from the left and five down. Stretched as a whole, the 30 x 30 image would
    // have a corner about 33 x 20 here, and this pixel would be red.
    EXPECT_EQ(stage.at(61, 25), GREY);  // the top edge starts right after the corner
    EXPECT_EQ(stage.at(55, 31), GREY);
    // The right-hand corner covers x 140..150, so 141 is green and 139 still belongs to the top
    // edge.
    EXPECT_EQ(stage.at(141, 25), GREEN);
    EXPECT_EQ(stage.at(139, 25), GREY);
    EXPECT_EQ(stage.at(55, 75), BLUE);
    EXPECT_EQ(stage.at(145, 75), YELLOW);
    EXPECT_EQ(stage.at(145, 69), GREY);
    EXPECT_EQ(stage.at(100, 50), WHITE);
    EXPECT_EQ(stage.at(151, 50), BLACK);
    EXPECT_EQ(stage.at(100, 81), BLACK);

}

TEST(RenderScale9, SlicesMeetWithoutSeamsAtOddScales) {
    Stage stage(Size(1920, 1080), Size(960, 540));
    Texture2D* texture = makeTexture(30, 30, [](int, int) { return WHITE; });
    ui::Scale9Sprite* box =
        ui::Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30)));
    // At half a pixel per unit the scaled box is 301 x 1.3 / 2 = 195.65 pixels wide and 181 x 1.1
    // / 2 = 99.55 high, so its borders cannot all lie on whole pixels.
    box->setContentSize(Size(301, 181));
    box->setScale(1.3f, 1.1f);
    box->setOpacity(128);  // a gap or an overlap would show darker or lighter
    box->setPosition(Vec2(961, 541));
    stage.scene->addChild(box);
    stage.frame();
    Rect r = box->getBoundingBox();
    Vec2 a = stage.offscreen->designToPixel(Vec2(r.getMinX(), r.getMaxY()));
    Vec2 b = stage.offscreen->designToPixel(Vec2(r.getMaxX(), r.getMinY()));
    // The middle row crosses the two upright seams and the middle column the two level ones.
    int row = static_cast<int>((a.y + b.y) / 2), column = static_cast<int>((a.x + b.x) / 2);
    // White at opacity 128 over black gives 128. Two slices overlapping would give about 192 and a
    // gap 0, both far beyond the tolerance of 2. Two pixels at each end are skipped, as the box's
    // own border may cover them partly.
    for (int x = static_cast<int>(a.x) + 2; x < static_cast<int>(b.x) - 2; ++x)
        ASSERT_TRUE(near(stage.at(x, row), Color4B(128, 128, 128, 255), 2)) << x << " " << stage.at(x, row);
    for (int y = static_cast<int>(a.y) + 2; y < static_cast<int>(b.y) - 2; ++y)
        ASSERT_TRUE(near(stage.at(column, y), Color4B(128, 128, 128, 255), 2)) << y << " " << stage.at(column, y);
}

TEST(RenderScale9, ButtonImageFromASheetFrameAtItsSize) {
    Stage stage(Size(1920, 1080), Size(960, 540));
    // Must come before the button is created: PLIST makes it take its image name from the loaded
    // sheet frames, not from a file.
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sprite2.plist"));
    ui::Button* panel = ui::Button::create("innertransparentbg.png", "", "", ui::Widget::TextureResType::PLIST);
    ASSERT_NE(panel, nullptr);
    panel->setScale9Enabled(true);
    panel->setContentSize(Size(574, 924));
    panel->setPosition(Vec2(960, 540));
    stage.scene->addChild(panel);
    stage.frame();
    // Something is drawn at the centre and nothing beyond the panel's box.
    EXPECT_FALSE(isBlack(stage.atDesign(960, 540)));
    EXPECT_EQ(litOutside(stage, panel->getBoundingBox(), 2), 0);
    // Opacity goes down to the image.
    int litBefore = stage.countPixels([](Color4B c) { return c.r + c.g + c.b > 60; });
    panel->setOpacity(50);
    stage.frame();
    // At 50 of 255 a pixel whose channels add up to 300 drops to about 59, below the threshold;
    // brighter ones may stay above it, so the count need only fall.
    EXPECT_LT(stage.countPixels([](Color4B c) { return c.r + c.g + c.b > 60; }), litBefore);
}

TEST(RenderMenu, HeldItemShowsItsGreyImage) {
    Stage stage;
    // No second image is given, so the grey seen while the item is held has to come from the
    // normal one.
    auto* item = MenuItemSprite::create(solidSprite(20, 20, WHITE), nullptr);
    Menu* menu = Menu::create(item);
    menu->setPosition(Vec2(100, 50));
    stage.scene->addChild(menu);
    stage.frame();
    EXPECT_EQ(stage.atDesign(100, 50), WHITE);
    stage.driver->touchDown(Vec2(100, 50));
    stage.frame();
    EXPECT_TRUE(near(stage.atDesign(100, 50), GREY, 1)) << stage.atDesign(100, 50);
    stage.driver->touchUp(Vec2(100, 50));
    stage.frame();
    EXPECT_EQ(stage.atDesign(100, 50), WHITE);
}

TEST(RenderScrollView, ContentIsClippedToTheView) {
    Stage stage;  // 200 x 100
    ui::ScrollView* view = ui::ScrollView::create();
    view->setContentSize(Size(100, 40));
    // The content is five times as high as the view, so most of it must be cut off.
    view->setInnerContainerSize(Size(100, 200));
    view->setAnchorPoint(Vec2(0, 0));
    view->setPosition(Vec2(50, 30));  // design y 30..70 -> output y 30..70
    Sprite* tall = solidSprite(100, 200, WHITE);
    tall->setAnchorPoint(Vec2(0, 0));
    view->addChild(tall);
    stage.scene->addChild(view);
    stage.frame();
    EXPECT_EQ(stage.at(100, 50), WHITE);
    EXPECT_EQ(stage.at(51, 31), WHITE);
    EXPECT_EQ(stage.at(100, 72), BLACK);  // the sprite goes on below the view: cut off
    EXPECT_EQ(stage.at(100, 90), BLACK);
    EXPECT_EQ(stage.at(48, 50), BLACK);
    // Something drawn after the view is not clipped.
    Sprite* after = solidSprite(10, 10, RED);
    // Lies left of the view, which starts at x 50; a clip rectangle left active after the view was
    // drawn would hide it.
    after->setPosition(Vec2(20, 90));
    stage.scene->addChild(after);
    view->setClippingEnabled(true);
    stage.frame();
    EXPECT_EQ(stage.atDesign(20, 90), RED);
    // The pixel that was black before turns white, which proves the sprite does reach it and that
    // clipping alone had hidden it.
    view->setClippingEnabled(false);
    stage.frame();
    EXPECT_EQ(stage.at(100, 90), WHITE);
}

TEST(RenderTransition, FadeDarkensHalfWay) {
    Stage stage;
    LayerColor* white = LayerColor::create(Color4B(255, 255, 255, 255));
    stage.scene->addChild(white);
    stage.frame();
    EXPECT_EQ(stage.at(100, 50), WHITE);
    Scene* next = Scene::create();
    next->addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    // Both scenes are plain white, so any darkening can come only from the transition.
    stage.driver->director()->replaceScene(TransitionFade::create(1.0f, next));
    stage.driver->advance(0.5f);
    EXPECT_LT(stage.at(100, 50).r, 40);
    // Brings the total to 1.1 seconds, past the one-second fade, so the new scene must show at
    // full brightness.
    stage.driver->advance(0.6f);
    EXPECT_EQ(stage.at(100, 50), WHITE);
}
