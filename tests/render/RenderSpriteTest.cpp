// Sprites on the offscreen target: placement, tint, opacity, z-order,
// sheet frames stored rotated or trimmed, and the exact-fit mapping.
#include "RenderSupport.h"

#include "engine/app/GLView.h"
#include "engine/scene/Layer.h"

using namespace engine;
using namespace rendertest;

namespace {
const Color4B BLACK(0, 0, 0, 255), WHITE(255, 255, 255, 255), RED(255, 0, 0, 255), GREEN(0, 255, 0, 255),
    BLUE(0, 0, 255, 255), YELLOW(255, 255, 0, 255);
}

TEST(RenderSprite, AnchorPlacesTheImage) {
    struct Case {
        Vec2 anchor;
        int left, top;  // expected top-left output pixel of a 20 x 10 image at design (100, 50)
    } cases[] = {
        {{0, 0}, 100, 40},
        {{0.5f, 0.5f}, 90, 45},
        {{1, 1}, 80, 50},
    };
    for (const Case& c : cases) {
        Stage stage;
        Sprite* s = solidSprite(20, 10, WHITE);
        s->setAnchorPoint(c.anchor);
        s->setPosition(Vec2(100, 50));
        stage.scene->addChild(s);
        stage.frame();
        EXPECT_EQ(stage.at(c.left, c.top), WHITE) << c.anchor.x;
        EXPECT_EQ(stage.at(c.left + 19, c.top + 9), WHITE) << c.anchor.x;
        EXPECT_EQ(stage.at(c.left - 1, c.top), BLACK) << c.anchor.x;
        EXPECT_EQ(stage.at(c.left + 20, c.top + 9), BLACK) << c.anchor.x;
        EXPECT_EQ(stage.at(c.left, c.top - 1), BLACK) << c.anchor.x;
        EXPECT_EQ(stage.at(c.left, c.top + 10), BLACK) << c.anchor.x;
    }
}

TEST(RenderSprite, TintAndOpacityMultiply) {
    Stage stage;
    Sprite* tinted = solidSprite(10, 10, WHITE);
    tinted->setColor(Color3B(255, 128, 0));
    tinted->setPosition(Vec2(20, 50));
    Sprite* faded = solidSprite(10, 10, WHITE);
    faded->setOpacity(128);
    faded->setPosition(Vec2(60, 50));
    // A cascading parent tints and fades its child too.
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(0, 0, 255));
    parent->setOpacity(255);
    Sprite* child = solidSprite(10, 10, WHITE);
    child->setPosition(Vec2(100, 50));
    parent->addChild(child);
    // Tint times the image's own colour.
    Sprite* yellowTintedGrey = solidSprite(10, 10, YELLOW);
    yellowTintedGrey->setColor(Color3B(128, 128, 128));
    yellowTintedGrey->setPosition(Vec2(140, 50));
    stage.scene->addChild(tinted);
    stage.scene->addChild(faded);
    stage.scene->addChild(parent);
    stage.scene->addChild(yellowTintedGrey);
    stage.frame();
    EXPECT_TRUE(near(stage.atDesign(20, 50), Color4B(255, 128, 0, 255))) << stage.atDesign(20, 50);
    EXPECT_TRUE(near(stage.atDesign(60, 50), Color4B(128, 128, 128, 255))) << stage.atDesign(60, 50);
    EXPECT_TRUE(near(stage.atDesign(100, 50), BLUE)) << stage.atDesign(100, 50);
    EXPECT_TRUE(near(stage.atDesign(140, 50), Color4B(128, 128, 0, 255))) << stage.atDesign(140, 50);
    // Fully transparent: nothing.
    faded->setOpacity(0);
    stage.frame();
    EXPECT_EQ(stage.atDesign(60, 50), BLACK);
}

TEST(RenderSprite, ZOrderDecidesWhatIsOnTop) {
    Stage stage;
    Sprite* red = solidSprite(20, 20, RED);
    Sprite* blue = solidSprite(20, 20, BLUE);
    red->setPosition(Vec2(100, 50));
    blue->setPosition(Vec2(105, 50));
    stage.scene->addChild(red, 2);
    stage.scene->addChild(blue, 1);
    stage.frame();
    EXPECT_EQ(stage.atDesign(103, 50), RED);
    EXPECT_EQ(stage.atDesign(113, 50), BLUE);
    stage.scene->reorderChild(red, 0);
    stage.frame();
    EXPECT_EQ(stage.atDesign(103, 50), BLUE);
    // Equal z-orders keep the order of adding: the later one on top.
    Sprite* green = solidSprite(20, 20, GREEN);
    green->setPosition(Vec2(100, 50));
    stage.scene->addChild(green, 1);
    stage.frame();
    EXPECT_EQ(stage.atDesign(103, 50), GREEN);
}

TEST(RenderSprite, RotatedSheetFrameIsDrawnUpright) {
    Stage stage;
    // The upright image is 20 x 10 in four quadrants: red | blue over green | yellow.
    // Stored turned 90 degrees clockwise it is 10 x 20: green | red over yellow | blue.
    Texture2D* sheet = makeTexture(10, 20, [&](int x, int y) {
        bool right = x >= 5, bottom = y >= 10;
        if (!bottom) return right ? RED : GREEN;
        return right ? BLUE : YELLOW;
    });
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet, Rect(0, 0, 20, 10), true, Vec2::ZERO, Size(20, 10));
    Sprite* s = Sprite::createWithSpriteFrame(frame);
    ASSERT_EQ(s->getContentSize(), Size(20, 10));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(100, 50));  // output x 100..120, y 40..50
    stage.scene->addChild(s);
    stage.frame();
    EXPECT_EQ(stage.at(102, 42), RED);
    EXPECT_EQ(stage.at(117, 42), BLUE);
    EXPECT_EQ(stage.at(102, 47), GREEN);
    EXPECT_EQ(stage.at(117, 47), YELLOW);
    EXPECT_EQ(stage.at(100, 39), BLACK);
    EXPECT_EQ(stage.at(121, 45), BLACK);
}

TEST(RenderSprite, TrimmedFrameKeepsItsPlaceInTheOriginalBox) {
    Stage stage;
    // A 10 x 10 opaque region cut from a 40 x 40 image, its centre 10 right
    // of and 10 above the image's centre: it shows in the top-right quarter.
    Texture2D* sheet = makeTexture(10, 10, [&](int, int) { return WHITE; });
    SpriteFrame* frame = SpriteFrame::createWithTexture(sheet, Rect(0, 0, 10, 10), false, Vec2(10, 10), Size(40, 40));
    Sprite* s = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(s->getContentSize(), Size(40, 40));
    s->setPosition(Vec2(100, 50));  // box: design x 80..120, y 30..70
    stage.scene->addChild(s);
    stage.frame();
    // Region: design x 105..115, y 55..65 -> output x 105..115, y 35..45.
    EXPECT_EQ(stage.at(106, 36), WHITE);
    EXPECT_EQ(stage.at(114, 44), WHITE);
    EXPECT_EQ(stage.at(103, 40), BLACK);
    EXPECT_EQ(stage.at(110, 47), BLACK);
    EXPECT_EQ(stage.at(100, 50), BLACK);  // the box's centre is empty
    // Flipped horizontally the region moves to the left of the centre.
    s->setFlippedX(true);
    stage.frame();
    EXPECT_EQ(stage.at(90, 40), WHITE);
    EXPECT_EQ(stage.at(110, 40), BLACK);
}

TEST(RenderSprite, RotationAndScaleTurnTheImage) {
    Stage stage;
    // Left half red, right half blue; turned 90 degrees clockwise the red half is on top.
    Texture2D* texture = makeTexture(20, 10, [&](int x, int) { return x < 10 ? RED : BLUE; });
    Sprite* s = Sprite::createWithTexture(texture);
    s->setPosition(Vec2(100, 50));
    s->setRotation(90);
    s->setScale(2);  // 40 x 20, turned: 20 wide, 40 high
    stage.scene->addChild(s);
    stage.frame();
    EXPECT_EQ(stage.atDesign(100, 60), RED);
    EXPECT_EQ(stage.atDesign(100, 40), BLUE);
    EXPECT_EQ(stage.atDesign(100, 72), BLACK);
    EXPECT_EQ(stage.atDesign(113, 50), BLACK);
}

TEST(RenderSprite, ColourLayerFillsItsBox) {
    Stage stage;
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 50, 20);
    layer->setPosition(Vec2(10, 10));
    stage.scene->addChild(layer);
    stage.frame();
    EXPECT_EQ(stage.atDesign(11, 11), GREEN);
    EXPECT_EQ(stage.atDesign(59, 29), GREEN);
    EXPECT_EQ(stage.atDesign(62, 11), BLACK);
}

TEST(RenderSprite, TexturesAreUploadedOnceAndFramesBatch) {
    Stage stage;
    Texture2D* texture = makeTexture(8, 8, [](int, int) { return WHITE; });
    for (int i = 0; i < 18; ++i) {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setPosition(Vec2(10.0f + 10 * static_cast<float>(i), 50));
        // Turned, so that the software target draws them as triangles, which batch.
        s->setRotation(30);
        stage.scene->addChild(s);
    }
    stage.frame();
    auto first = stage.offscreen->getLastFrameStats();
    EXPECT_EQ(first.uploads, 1);
    EXPECT_EQ(first.quads, 18);
    EXPECT_EQ(first.drawCalls, 1);  // one texture: one batch
    EXPECT_FALSE(near(stage.atDesign(10, 50), BLACK));
    stage.frame();
    EXPECT_EQ(stage.offscreen->getLastFrameStats().uploads, 0);
}

// Exact fit: the design area covers the whole output whatever its shape, and
// a window pixel maps back to the design point drawn there.
TEST(RenderMapping, ExactFitIn4By3And16By9) {
    struct Case {
        float w, h;
    } cases[] = {{800, 600}, {1280, 720}, {640, 480}};
    for (const Case& c : cases) {
        Stage stage(Size(1920, 1080), Size(c.w, c.h));
        // A block covering design x 192..384, y 108..216.
        Sprite* s = solidSprite(192, 108, WHITE);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(Vec2(192, 108));
        stage.scene->addChild(s);
        stage.frame();
        float kx = c.w / 1920, ky = c.h / 1080;
        int left = static_cast<int>(192 * kx), right = static_cast<int>(384 * kx);
        int top = static_cast<int>((1080 - 216) * ky), bottom = static_cast<int>((1080 - 108) * ky);
        EXPECT_EQ(stage.at(left + 1, top + 1), WHITE) << c.w;
        EXPECT_EQ(stage.at(right - 2, bottom - 2), WHITE) << c.w;
        EXPECT_EQ(stage.at(left - 2, top + 1), BLACK) << c.w;
        EXPECT_EQ(stage.at(right + 1, bottom - 2), BLACK) << c.w;
        EXPECT_EQ(stage.at(left + 1, bottom + 1), BLACK) << c.w;

        GLView* view = stage.driver->director()->getOpenGLView();
        Vec2 centre = view->convertFrameToDesign(Vec2(c.w / 2, c.h / 2));
        EXPECT_NEAR(centre.x, 960, 0.01) << c.w;
        EXPECT_NEAR(centre.y, 540, 0.01) << c.w;
        Vec2 corner = view->convertFrameToDesign(Vec2(static_cast<float>(left), static_cast<float>(bottom)));
        EXPECT_NEAR(corner.x, 192, 1920 / c.w) << c.w;
        EXPECT_NEAR(corner.y, 108, 1080 / c.h) << c.w;
        Vec2 topRight = view->convertFrameToDesign(Vec2(c.w, 0));
        EXPECT_NEAR(topRight.x, 1920, 0.01) << c.w;
        EXPECT_NEAR(topRight.y, 1080, 0.01) << c.w;
        // The same point through the renderer's mapping.
        Vec2 px = stage.offscreen->designToPixel(Vec2(960, 540));
        EXPECT_NEAR(px.x, c.w / 2, 0.01) << c.w;
        EXPECT_NEAR(px.y, c.h / 2, 0.01) << c.w;
    }
}
