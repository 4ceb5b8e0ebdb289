#pragma once
// The one drawing path shared by the window and the offscreen renderer: the
// display objects draw through a DrawContext over an SDL_Renderer. Engine
// internal; app code never includes this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"
#include "engine/Geometry.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace eng {

class Engine;
struct RendererState;  // per-renderer caches, owned by Render.cpp

class DrawContext {
 public:
  // Content point (cx, cy) lands on pixel ((cx - originX) * ppu, (cy - originY) * ppu).
  DrawContext(SDL_Renderer* renderer, float originX, float originY, float pixelsPerUnit);
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  float pixelsPerUnit() const { return ppu_; }
  // Own coordinates to pixels, given own coordinates to content.
  Affine toPixels(const Affine& toContent) const { return contentToPixels_ * toContent; }

  struct Texture {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    bool opaque = false;  // no transparent pixel: drawn at full alpha, it needs no blending
    bool picture = false;  // a picture file's, kept with the renderer (copies at drawn sizes are kept too)
  };
  // The texture of a picture file, made once per renderer; empty when unreadable.
  Texture image(const std::string& path);
  // The same in grayscale (made once per renderer and path).
  Texture image(const std::string& path, bool grayscale);
  // The rasterised text (white, to be tinted), redone when the text changed.
  Texture text(const Text& t);
  // A picture kept on the CPU by its owner (a snapshot canvas), uploaded again
  // when `revision` changed; `cache` lives on the owner.
  Texture surface(std::shared_ptr<void>& cache, SDL_Surface* s, uint64_t revision);

  // `box` in own coordinates is covered by the whole texture.
  void drawTexture(const Texture& tex, const Affine& toContent, const Bounds& box, Color tint, float alpha);
  // An upright box with a solid or gradient fill as a rectangle fill (solid)
  // or a picture kept at its drawn size (gradient, rounded corners, a
  // circle: `shape` says which, `radius` the corners'), stroked when
  // `strokeWidth` is set; false, with nothing drawn, when the transform
  // turns or skews the box (the caller draws the outline then).
  enum class Outline { Box, Rounded, Ellipse };
  // `pts` is the outline in own coordinates (for the triangles).
  bool fillUpright(const Affine& toContent, Outline shape, const Vec2* pts, int n, const Bounds& box, float radius,
                   const Fill& fill, float strokeWidth, Color strokeColor, float alpha);
  // A convex outline in own coordinates; `box` is the object's box, which
  // gradients and image fills are laid out on.
  void fillConvex(const Affine& toContent, const Vec2* pts, int n, const Bounds& box, const Fill& fill, float alpha);
  // A closed convex outline stroked centred on its edge.
  void strokeConvex(const Affine& toContent, const Vec2* pts, int n, float width, Color color, float alpha);

  // A region of a picture file (a sprite frame, or the whole picture when
  // `src` is empty) covering `box`, with the owner's mask and the grayscale
  // filter applied. Masked regions are composed on the CPU and kept on the
  // owner until its mask, frame or filter changes.
  struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  void drawTextureRegion(const Texture& tex, PixelRect src, const Affine& toContent, const Bounds& box, Color tint,
                         float alpha);
  void drawPicture(const DisplayObject& owner, const std::string& path, PixelRect src, bool grayscale,
                   const Affine& toContent, const Bounds& box, Color tint, float alpha);

  // Textured quads in own coordinates, all from one texture, in one call
  // (particles). Corners go clockwise from the top left.
  struct Quad {
    Vec2 p[4];
    Color color;
  };
  void drawQuads(const Texture& tex, const Affine& toContent, const std::vector<Quad>& quads, bool additive,
                 float alpha);

  // Limits drawing to `box` (own coordinates; a rotated box clips to its
  // upright bounds) within any clip already in force. False, with nothing
  // pushed, when nothing of the box is left to draw into.
  bool pushClip(const Affine& toContent, const Bounds& box);
  void popClip();
  // Forgets pushed clips (a new frame or area starts).
  void clearClips();

  // Reusable outline storage (no allocation once grown).
  std::vector<Vec2>& outline();
  // Number of segments that make a smooth arc of `radius` own units and `radians`.
  int arcSegments(const Affine& toContent, float radius, float radians) const;

 private:
  // An image fill of an upright box as copies of the picture kept at their
  // drawn size (the software renderer); false when that cannot be done now.
  bool fillTiles(const Affine& toPixels, const Bounds& box, const Fill& fill, float alpha);
  // A region of a picture under any transform (turned, mirrored, skewed),
  // sampled on the CPU (the software renderer); false when it cannot be.
  bool turnPicture(const Texture& tex, const SDL_Rect& src, const Affine& toPixels, const Bounds& box, uint8_t r,
                   uint8_t g, uint8_t b, uint8_t a);
  SDL_Renderer* renderer_;
  RendererState* state_;
  float ppu_;
  Affine contentToPixels_;
};

// Clears to black and draws the stage of `engine`.
void drawStage(Engine& engine, SDL_Renderer* renderer);
// Once per frame drawn: the renderer's copies of pictures at drawn sizes
// that were not drawn for a while are let go.
void beginFrame(SDL_Renderer* renderer);
// Frees what was made for a renderer; call before SDL_DestroyRenderer.
void releaseRenderer(SDL_Renderer* renderer);
// Frees every decoded picture and picture texture (they are made again on use).
void releaseImageCaches();

// Decoded pictures shared per path (ImageCache.cpp); nullptr when unreadable.
// The surface is valid until the picture's surface is released: a texture
// made from it releases it (the texture holds the pixels), so code that reads
// pixels takes its own copy.
SDL_Surface* imageSurface(const std::string& absolutePath);
void releaseImageSurface(const std::string& absolutePath);
void releaseImageSurfaces();
// Once a frame: frees the pictures decoded a while ago that no texture took.
void ageImageSurfaces();

// Text rasterised at `pixelScale` pixels per content unit (Fonts.cpp): white
// on transparent, laid out exactly as measureText lays it out. nullptr when
// there is nothing to draw or the font cannot be read.
SDL_Surface* rasterText(const std::string& text, const TextStyle& style, float pixelScale);

}  // namespace eng
