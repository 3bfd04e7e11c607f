// The painters that draw every image and sprite frame of the asset list.
#pragma once

#include "tools/assetgen/AssetList.h"
#include "tools/assetgen/Canvas.h"

namespace assetgen {

// Draws a single image or frame at its listed size.
Canvas paintAsset(const Asset& a);
// Draws frame n of an animation.
Canvas paintAnimationFrame(const Asset& a, int n);

// Painters by family (each file draws one family).
Canvas paintUi(const Asset& a);
Canvas paintIcon(const Asset& a);
Canvas paintScenery(const Asset& a);
Canvas paintFighter(int w, int h, int n);
Canvas paintTank(int w, int h, int n);
Canvas paintStudioLogo(int w, int h, int n);
Canvas paintParticleTexture(const Asset& a);

// Shared pieces.
RGBA toRGBA(Colour c);
void arc(Canvas& c, float cx, float cy, float r, float width, float a0, float a1, const Paint& p);
void drawHeart(Canvas& c, float cx, float cy, float size, RGBA colour);
void drawStar(Canvas& c, float cx, float cy, float r, RGBA fill, RGBA rim);
// The fighter and his cover as a silhouette or in colour, for the poster.
void drawFighterFigure(Canvas& c, float x, float y, float scale, float rise, bool silhouette, RGBA tint);

}  // namespace assetgen
