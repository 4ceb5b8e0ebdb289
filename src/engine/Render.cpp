/*
 * Draws pictures, text, quads and convex shapes through an SDL renderer. What must last between
 * calls sits in one state per renderer, found by its pointer: textures by path, scratch buffers,
 * the clip stack and, for the software renderer, pictures and shapes kept at their drawn size.
 * Draw calls turn own coordinates into pixels, try a kept picture or plain copy first, and
 * otherwise use SDL's scaled copies or triangles. beginFrame comes before a frame's drawing, since
 * its counter tells the kept sets what is old, and releaseRenderer comes before the renderer is
 * destroyed.
 */
#include "engine/Render.h"

#include "engine/Fonts.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/DrawList.h"
#include "engine/Engine.h"

namespace eng {

namespace {
// Folds one more value into a hash. The running hash is shifted in as well, so the order of the
// values counts and swapped fields, such as a width and a height, don't simply cancel out.
size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// A region of a picture drawn at another size.
struct ScaleKey {
  // The texture is compared by address, so entries with this key must go before the texture does;
  // a new texture could get the same address and be shown with old contents.
  SDL_Texture* tex;
  int sx, sy, sw, sh, w, h;
  bool operator==(const ScaleKey&) const = default;
};
struct ScaleKeyHash {
  size_t operator()(const ScaleKey& k) const {
    size_t h = std::hash<const void*>{}(k.tex);
    for (int v : {k.sx, k.sy, k.sw, k.sh, k.w, k.h}) h = mix(h, static_cast<size_t>(v));
    return h;
  }
};

// The fill or the stroke of a shape at its size and place within a pixel,
// with its colours.
struct ShapeKey {
  // Coordinates and sizes are stored as the bit patterns of floats, which makes equality exact and
  // hashing simple. `outline` joins the shape's kind with whether this is its fill or its stroke,
  // and `size` is the horizontal radius for a fill but the line width for a stroke.
  int outline, x1, y1, x0, y0, size;
  Uint32 colour, colour2, ry;
  int fillKind;
  bool operator==(const ShapeKey&) const = default;
};
struct ShapeKeyHash {
  size_t operator()(const ShapeKey& k) const {
    size_t h = 0;
    for (int v : {k.outline, k.x1, k.y1, k.x0, k.y0, k.size, k.fillKind}) h = mix(h, static_cast<size_t>(v));
    for (Uint32 v : {k.colour, k.colour2, k.ry}) h = mix(h, v);
    return h;
  }
};

// A texture (or pixels) kept while it is drawn, with the frame it was last drawn in.
struct Kept {
  // Either `tex` or `pixels` is set, depending on the set it is in. The set owns both and frees
  // them in drop; copies of this struct own nothing.
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  bool opaque = false;
  uint64_t used = 0;
  SDL_Surface* pixels = nullptr;
};

// Kept textures of one kind: made on the second frame in a row that asks
// for one (so a size that changes every frame is not made every frame), let
// go when not drawn for a while or past a budget of pixels.
template <class Key, class Hash>
struct KeptSet {
  std::unordered_map<Key, Kept, Hash> kept;
  std::unordered_map<Key, uint64_t, Hash> asked;  // the frame each key was last asked for without being kept
  // Sum of w * h over the entries of `kept`; add and drop are the places that change it, and the
  // budget is checked against it.
  int64_t pixels = 0;

  const Kept* find(const Key& k, uint64_t frame) {
    auto it = kept.find(k);
    if (it == kept.end()) return nullptr;
    // Looking an entry up counts as drawing it, which keeps it from ageing.
    it->second.used = frame;
    return &it->second;
  }
  // Whether the key is worth making now.
  bool wanted(const Key& k, uint64_t frame) {
    uint64_t& at = asked[k];
    // A new key reads as 0, and frames start at 1, so 0 means never asked. Asked first in frame
    // 10, it answers no; asked again in frame 11, 10 + 1 >= 11 answers yes. A gap of a frame
    // starts the count afresh, while a second request within one frame also counts as again.
    const bool again = at != 0 && at + 1 >= frame;
    at = frame;
    return again;
  }
  // Takes ownership of `t`. The key must not be kept already, since overwriting an entry would
  // neither free its texture nor take its pixels off the sum.
  void add(const Key& k, const Kept& t, int64_t budget) {
    asked.erase(k);
    kept[k] = t;
    pixels += static_cast<int64_t>(t.w) * t.h;
    // Lets the entries drawn longest ago go until the sum fits. The last one stays even if it is
    // larger than the budget by itself.
    while (pixels > budget && kept.size() > 1) {
      auto oldest = kept.begin();
      for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->second.used < oldest->second.used) oldest = it;
      drop(oldest);
    }
  }
  void age(uint64_t frame, uint64_t keepFrames) {
    for (auto it = kept.begin(); it != kept.end();) it = it->second.used + keepFrames < frame ? drop(it) : std::next(it);
    // Requests not repeated within two frames are forgotten, so a size that changes on each draw
    // doesn't make this map grow without end.
    std::erase_if(asked, [&](const auto& e) { return e.second + 2 < frame; });
  }
  // Frees one entry and returns the iterator after it, so loops can go on from there; the one
  // passed in is no longer valid.
  typename std::unordered_map<Key, Kept, Hash>::iterator drop(typename std::unordered_map<Key, Kept, Hash>::iterator it) {
    pixels -= static_cast<int64_t>(it->second.w) * it->second.h;
    if (it->second.tex) SDL_DestroyTexture(it->second.tex);
    if (it->second.pixels) SDL_FreeSurface(it->second.pixels);
    return kept.erase(it);
  }
  void clear() {
    for (auto it = kept.begin(); it != kept.end();) it = drop(it);
    asked.clear();
  }
};
}  // namespace

struct RendererState {
  SDL_Renderer* renderer = nullptr;
  // Text caches hold a weak view of this, so a texture is never destroyed
  // after its renderer.
  std::shared_ptr<char> alive = std::make_shared<char>(0);
  // Keyed by path, and by a prefixed path for the grey version of a picture.
  std::unordered_map<std::string, DrawContext::Texture> textures;
  // Paths that could not be drawn. They aren't tried again, nor is the message repeated, until
  // dropTextures clears the set.
  std::unordered_set<std::string> failed;
  // Scratch for one geometry call, kept to reuse its memory. Each drawing method clears it on
  // entry, so nothing in it may be needed after another such method is called.
  std::vector<SDL_Vertex> verts;
  std::vector<int> indices;
  std::vector<Vec2> outline, clipA, clipB;
  std::vector<SDL_Rect> clips;  // the clip stack of the frame being drawn
  // SDL's software renderer scales a picture on every draw and fills
  // triangles pixel by pixel: it gets pictures and shapes kept at the size
  // they are drawn. Other renderers do that in hardware.
  bool software = false;
  uint64_t frame = 1;  // frames drawn
  KeptSet<ScaleKey, ScaleKeyHash> scaled;
  KeptSet<ShapeKey, ShapeKeyHash> shapes;
  // Pictures drawn turned: their pixels on the CPU, turned into a scratch
  // texture each time (SDL's own turning costs several times as much).
  KeptSet<ScaleKey, ScaleKeyHash> pixels;
  SDL_Surface* turned = nullptr;
  SDL_Texture* turnedTex = nullptr;

  void dropTextures() {
    scaled.clear();  // keyed by the textures below
    shapes.clear();
    pixels.clear();
    for (auto& [path, t] : textures)
      if (t.tex) SDL_DestroyTexture(t.tex);
    textures.clear();
    failed.clear();
  }
  // Destroys textures, so it has to run while the renderer still exists: SDL frees a renderer's
  // textures along with it, and the pointers held here would then be stale.
  ~RendererState() {
    dropTextures();
    if (turnedTex) SDL_DestroyTexture(turnedTex);
    if (turned) SDL_FreeSurface(turned);
  }
};

namespace {

// RGBA copies of pictures by path, shared by all renderers because they are plain memory. The
// surfaces belong to this cache; whoever gets one must neither free it nor write to it.
struct ConvertedSurfaces {
  std::unordered_map<std::string, SDL_Surface*> surfaces;
  void clear() {
    for (auto& [path, s] : surfaces) SDL_FreeSurface(s);
    surfaces.clear();
  }
  ~ConvertedSurfaces() { clear(); }
};
ConvertedSurfaces& convertedSurfaces() {
  static ConvertedSurfaces c;
  return c;
}

// Held by unique_ptr so that a state keeps its address when another is added. A DrawContext stores
// that address, and fillUpright adds a second renderer's state in the middle of a draw.
std::vector<std::unique_ptr<RendererState>>& registry() {
  static std::vector<std::unique_ptr<RendererState>> states;
  return states;
}

// Finds the renderer's state or makes it on first use. If SDL can't describe the renderer, it is
// treated as a hardware one.
RendererState& stateFor(SDL_Renderer* r) {
  for (auto& s : registry())
    if (s->renderer == r) return *s;
  auto s = std::make_unique<RendererState>();
  s->renderer = r;
  SDL_RendererInfo info{};
  s->software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  registry().push_back(std::move(s));
  return *registry().back();
}

// Whether a picture has no transparent pixel.
bool surfaceOpaque(SDL_Surface* s) {
  // Without an alpha channel only a colour key can make pixels transparent. A format with alpha
  // that isn't four bytes wide is reported as not opaque, which costs a blend but can't draw
  // wrongly.
  if (!s->format->Amask) return !SDL_HasColorKey(s);
  if (s->format->BytesPerPixel != 4) return false;
  const Uint32 amask = s->format->Amask;
  bool opaque = true;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN -> 0
// Rounds to the nearest byte after limiting to 0..1: 0.5 gives 127.5 + 0.5, so 128.
Uint8 toByte(float v) { return static_cast<Uint8>(clamp01(v) * 255.f + 0.5f); }
SDL_Color toSdl(Color c, float alpha) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a * alpha)}; }
Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One stretch of an image fill along an axis: own coordinates p0..p1 carry
// texture coordinates u0..u1.
struct Span {
  float p0, p1, u0, u1;
};
constexpr int maxSpans = 512;  // a fill scaled to almost nothing stops tiling here

// Splits [b0, b1] into spans of the fill's copies along one axis.
int fillSpans(float b0, float b1, float scale, float offset, Wrap wrap, int texSize, Span* out) {
  // `scale` is the size of one copy as a part of the box and `offset` is counted in copies. For a
  // box from 0 to 100, scale 0.5 and offset 0.25 when repeating, a copy is 50 wide and t runs from
  // -0.25 to 1.75. That gives three spans: 0 to 12.5 with u 0.75 to 1, 12.5 to 62.5 with u 0 to 1,
  // and 62.5 to 100 with u 0 to 0.75.
  const float len = b1 - b0;
  const float copy = scale * len;
  // The comparisons are written so that NaN fails them as well. With no spans the caller draws
  // nothing.
  if (!(len > 0) || !(std::fabs(copy) > 1e-6f) || !std::isfinite(copy) || !std::isfinite(offset)) return 0;
  // Whole copies of shift change nothing when tiling; keeps the copy count small.
  if (wrap != Wrap::Clamp) offset = std::fmod(offset, wrap == Wrap::MirroredRepeat ? 2.f : 1.f);
  const float t0 = -offset, t1 = len / copy - offset;  // copies across the box (t1 < t0 when mirrored)
  const float tLo = std::min(t0, t1), tHi = std::max(t0, t1);
  auto place = [&](float t) { return b0 + (t + offset) * copy; };
  int n = 0;
  auto emit = [&](float ta, float tb, float ua, float ub) {
    // Drops pieces without length, so callers can pass clipped ranges without checking whether
    // anything is left of them.
    if (n >= maxSpans || !(tb > ta)) return;
    float pa = place(ta), pb = place(tb);
    // With a negative scale, positions run against t. Swapping both pairs keeps p0 < p1 for the
    // callers and leaves u0 > u1, which is what shows the copy mirrored.
    if (pa > pb) {
      std::swap(pa, pb);
      std::swap(ua, ub);
    }
    out[n++] = {pa, pb, ua, ub};
  };
  if (wrap == Wrap::Clamp) {
    // Outside the one copy the edge texels stretch, as clamp-to-edge does (a
    // whole texel wide: a zero-wide source draws nothing on some renderers).
    const float texel = 1.f / static_cast<float>(std::max(texSize, 1));
    emit(tLo, std::min(tHi, 0.f), 0, texel);
    emit(std::max(tLo, 0.f), std::min(tHi, 1.f), std::max(tLo, 0.f), std::min(tHi, 1.f));
    emit(std::max(tLo, 1.f), tHi, 1 - texel, 1);
    return n;
  }
  const double kFirst = std::floor(tLo);
  // The count of steps is bounded as well as the count of spans, because emit may drop pieces and
  // n alone might then not advance.
  for (double k = kFirst; k < tHi && n < maxSpans && k < kFirst + maxSpans; k += 1) {
    const float ta = std::max(tLo, static_cast<float>(k)), tb = std::min(tHi, static_cast<float>(k + 1));
    float ua = ta - static_cast<float>(k), ub = tb - static_cast<float>(k);
    // Odd copies run backwards, so neighbours meet at the same texel. The test on the lowest bit
    // holds for negative copies too: -1 & 1 is 1.
    if (wrap == Wrap::MirroredRepeat && (static_cast<long long>(k) & 1)) {
      ua = 1 - ua;
      ub = 1 - ub;
    }
    emit(ta, tb, ua, ub);
  }
  return n;
}

// Clips a convex polygon to one side of an axis-aligned line (Sutherland-Hodgman).
void clipAxis(const std::vector<Vec2>& in, std::vector<Vec2>& out, bool xAxis, float limit, bool keepBelow) {
  // `in` and `out` must be different vectors, as `out` is emptied before `in` is read.
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = in[i], b = in[(i + 1) % n];
    const float va = xAxis ? a.x : a.y, vb = xAxis ? b.x : b.y;
    const bool ina = keepBelow ? va <= limit : va >= limit;
    const bool inb = keepBelow ? vb <= limit : vb >= limit;
    if (ina) out.push_back(a);
    if (ina != inb) {
      // The two ends lie on different sides here, so vb - va can't be 0. Points exactly on the
      // line count as inside whichever side is kept.
      const float t = (limit - va) / (vb - va);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
}

// Splits a convex outline of `count` vertices, starting at `first`, into count - 2 triangles
// sharing the first vertex: four corners give 0, 1, 2 and 0, 2, 3. Fewer than three add nothing.
void fan(RendererState& s, int first, int count) {
  for (int i = 1; i + 1 < count; ++i) {
    s.indices.push_back(first);
    s.indices.push_back(first + i);
    s.indices.push_back(first + i + 1);
  }
}

}  // namespace

DrawContext::DrawContext(SDL_Renderer* renderer, float originX, float originY, float pixelsPerUnit)
    : renderer_(renderer), state_(&stateFor(renderer)), ppu_(pixelsPerUnit) {
  // Moves the origin to pixel 0 and scales: x becomes (x - originX) * ppu_.
  contentToPixels_ = Affine{ppu_, 0, 0, ppu_, -originX * ppu_, -originY * ppu_};
}

// Narrows the clip to the box and returns true, or returns false when nothing of it can show.
// False pushes nothing, so popClip must be called only after true. A turned box is clipped to its
// upright bounds, since SDL clips to rectangles only.
bool DrawContext::pushClip(const Affine& toContent, const Bounds& box) {
  const Affine m = toPixels(toContent);
  const Vec2 p0 = m.apply({box.xMin, box.yMin});
  Bounds b{p0.x, p0.y, p0.x, p0.y};
  b.include(m.apply({box.xMax, box.yMin}));
  b.include(m.apply({box.xMin, box.yMax}));
  b.include(m.apply({box.xMax, box.yMax}));
  if (!std::isfinite(b.xMin) || !std::isfinite(b.yMin) || !std::isfinite(b.xMax) || !std::isfinite(b.yMax))
    return false;
  // Whole pixels, rounded to the nearest edge so that abutting clips neither overlap nor gap.
  SDL_Rect r{static_cast<int>(std::lround(b.xMin)), static_cast<int>(std::lround(b.yMin)), 0, 0};
  // The size comes from the rounded edges, not from a rounded width. Edges at 0.4 and 10.6 give 0
  // to 11, and a neighbour starting at 10.6 starts at 11 too.
  r.w = static_cast<int>(std::lround(b.xMax)) - r.x;
  r.h = static_cast<int>(std::lround(b.yMax)) - r.y;
  std::vector<SDL_Rect>& stack = state_->clips;
  if (!stack.empty()) {
    SDL_Rect both;
    // Meeting the current clip means a nested one can only shrink it, so the top of the stack
    // alone describes what is visible.
    if (!SDL_IntersectRect(&stack.back(), &r, &both)) return false;
    r = both;
  }
  if (r.w <= 0 || r.h <= 0) return false;
  stack.push_back(r);
  SDL_RenderSetClipRect(renderer_, &r);
  return true;
}

// Empties the stack only; the clip set in SDL stays until the next push or another call sets it.
void DrawContext::clearClips() { state_->clips.clear(); }

void DrawContext::popClip() {
  std::vector<SDL_Rect>& stack = state_->clips;
  if (stack.empty()) return;
  stack.pop_back();
  // Goes back to the enclosing clip, or switches clipping off when there is none.
  SDL_RenderSetClipRect(renderer_, stack.empty() ? nullptr : &stack.back());
}

// Hands out one shared buffer, emptied. The points are valid until the next call for the same
// renderer, so only one outline can be in the making at a time.
std::vector<Vec2>& DrawContext::outline() {
  state_->outline.clear();
  return state_->outline;
}

int DrawContext::arcSegments(const Affine& toContent, float radius, float radians) const {
  const Affine m = toPixels(toContent);
  // The root of the determinant is the mean scale of the two axes, good enough for a stretched
  // circle. A radius of 40 pixels over a quarter turn gives 40 * 1.57 / 4, so 16 segments; the
  // result stays within 2 to 64.
  const float pixelRadius = std::fabs(radius) * std::sqrt(std::fabs(m.determinant()));
  const float segments = std::ceil(pixelRadius * radians / 4.f);  // about 4 px a segment
  return static_cast<int>(std::clamp(std::isfinite(segments) ? segments : 1.f, 2.f, 64.f));
}

DrawContext::Texture DrawContext::image(const std::string& path) {
  auto it = state_->textures.find(path);
  if (it != state_->textures.end()) return it->second;
  Texture t;
  if (state_->failed.count(path)) return t;
  if (SDL_Surface* s = imageSurface(path)) {
    // SDL copies the pixels into the texture, so the surface isn't needed for drawing afterwards.
    t.tex = SDL_CreateTextureFromSurface(renderer_, s);
    if (t.tex) {
      t.w = s->w;
      t.h = s->h;
      t.opaque = surfaceOpaque(s);
      t.picture = true;
      // Blending is the mode a texture is left in between draws; methods that change it set it
      // back, since a texture is shared by all who draw the same path.
      SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
      // The texture holds the pixels now; a second copy would only cost memory.
      releaseImageSurface(path);
    }
  }
  if (!t.tex) {
    std::fprintf(stderr, "[render] cannot draw image \"%s\": %s\n", path.c_str(), SDL_GetError());
    state_->failed.insert(path);
    return t;
  }
  state_->textures.emplace(path, t);
  return t;
}

namespace {
// Rasterised text of one Text object, one slot per renderer that drew it.
struct TextRaster {
  struct Slot {
    std::weak_ptr<char> renderer;
    // Revision and scale say what the texture was made from; if either differs from what is
    // wanted, it is out of date.
    uint64_t revision = 0;
    float scale = 0;
    DrawContext::Texture tex;
  };
  Slot slots[2];
  static void drop(Slot& s) {
    // Once the renderer's state is gone its textures go with the renderer, so destroying one here
    // would free it twice. In that case the slot is merely emptied.
    if (s.tex.tex && !s.renderer.expired()) SDL_DestroyTexture(s.tex.tex);
    s = Slot{};
  }
  ~TextRaster() {
    for (Slot& s : slots) drop(s);
  }
};

// Compares whose life two pointers track, without locking. A weak pointer keeps its control block
// even when expired, so a new state can't be mistaken for an old one that had the same address.
bool sameOwner(const std::weak_ptr<char>& w, const std::shared_ptr<char>& s) {
  return !w.owner_before(s) && !s.owner_before(w);
}

// The owner's slot for this renderer: its own, else a free one (emptied).
TextRaster::Slot& rasterSlot(std::shared_ptr<void>& cache, const std::shared_ptr<char>& alive) {
  // The cache is untyped to its owner, but shared_ptr remembers how to delete a TextRaster. The
  // cast below relies on the cache being used with this function alone.
  if (!cache) cache = std::make_shared<TextRaster>();
  auto* raster = static_cast<TextRaster*>(cache.get());
  for (auto& s : raster->slots)
    if (sameOwner(s.renderer, alive)) return s;
  TextRaster::Slot* slot = nullptr;
  for (auto& s : raster->slots)
    if (!slot && s.renderer.expired()) slot = &s;
  // With both slots in use by living renderers the second is taken over, so a third renderer would
  // make its texture anew whenever they alternate.
  if (!slot) slot = &raster->slots[1];
  TextRaster::drop(*slot);
  return *slot;
}
}  // namespace

// Rasterises only when the text, its style or the scale has changed. An empty result is remembered
// as well, because the slot is filled in before the attempt; the next try waits for a new revision
// or scale.
DrawContext::Texture DrawContext::text(const Text& t) {
  TextRaster::Slot* slot = &rasterSlot(t.renderCache, state_->alive);
  if (sameOwner(slot->renderer, state_->alive) && slot->revision == t.revision() && slot->scale == ppu_)
    return slot->tex;
  TextRaster::drop(*slot);
  slot->renderer = state_->alive;
  slot->revision = t.revision();
  slot->scale = ppu_;
  if (SDL_Surface* s = rasterText(t.text(), t.style(), ppu_)) {
    slot->tex.tex = SDL_CreateTextureFromSurface(renderer_, s);
    if (slot->tex.tex) {
      slot->tex.w = s->w;
      slot->tex.h = s->h;
      SDL_SetTextureBlendMode(slot->tex.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(slot->tex.tex, SDL_ScaleModeLinear);
    }
    SDL_FreeSurface(s);
  }
  return slot->tex;
}

// Shows pixels that the caller owns and changes. A caller with nothing new may pass null: it gets
// the texture if the revision matches, and otherwise an empty one.
DrawContext::Texture DrawContext::surface(std::shared_ptr<void>& cache, SDL_Surface* s, uint64_t revision) {
  TextRaster::Slot* slot = &rasterSlot(cache, state_->alive);
  if (sameOwner(slot->renderer, state_->alive) && slot->revision == revision && slot->tex.tex) return slot->tex;
  if (!s) return {};
  // The size is unchanged, so the new pixels go into the existing texture, which is cheaper than
  // making one. A filled slot belongs to this renderer, as rasterSlot empties any other before
  // returning it.
  if (slot->tex.tex && slot->tex.w == s->w && slot->tex.h == s->h) {
    SDL_UpdateTexture(slot->tex.tex, nullptr, s->pixels, s->pitch);
    slot->revision = revision;
    return slot->tex;
  }
  TextRaster::drop(*slot);
  slot->renderer = state_->alive;
  slot->revision = revision;
  slot->tex.tex = SDL_CreateTexture(renderer_, s->format->format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
  if (slot->tex.tex) {
    slot->tex.w = s->w;
    slot->tex.h = s->h;
    SDL_UpdateTexture(slot->tex.tex, nullptr, s->pixels, s->pitch);
    SDL_SetTextureBlendMode(slot->tex.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(slot->tex.tex, SDL_ScaleModeLinear);
  }
  return slot->tex;
}

void DrawContext::drawTexture(const Texture& tex, const Affine& toContent, const Bounds& box, Color tint,
                              float alpha) {
  drawTextureRegion(tex, PixelRect{0, 0, tex.w, tex.h}, toContent, box, tint, alpha);
}

namespace {
// The renderer's clip, to be put back after drawing into a texture.
struct SavedClip {
  // Must be made before the render target is switched and destroyed after it is switched back, so
  // that the clip is read from and restored to the same target.
  SDL_Renderer* r;
  SDL_Rect rect{};
  bool on;
  explicit SavedClip(SDL_Renderer* renderer) : r(renderer), on(SDL_RenderIsClipEnabled(renderer) == SDL_TRUE) {
    SDL_RenderGetClipRect(r, &rect);
  }
  ~SavedClip() { SDL_RenderSetClipRect(r, on ? &rect : nullptr); }
};

// A region of a picture scaled to w x h, drawn by the renderer into a
// texture of its own (the same pixels a scaled draw gives).
SDL_Texture* scaledRegion(SDL_Renderer* r, SDL_Texture* tex, const SDL_Rect& src, int w, int h) {
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) return nullptr;
  SavedClip clip(r);
  SDL_Texture* target = SDL_GetRenderTarget(r);
  if (SDL_SetRenderTarget(r, t) != 0) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  // Copying without blending carries colour and alpha over unchanged, and white modulation leaves
  // the tint out. The tint is applied when the copy is drawn, so one copy serves all tints.
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  const bool ok = SDL_RenderCopy(r, tex, &src, nullptr) == 0;
  SDL_SetRenderTarget(r, target);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  if (!ok) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// The pixels of a region of a texture, read back after drawing it into one.
SDL_Surface* regionPixels(SDL_Renderer* r, SDL_Texture* tex, const SDL_Rect& src) {
  // Draws the region at its own size into a temporary target, because SDL offers no way to read a
  // static texture directly. The caller owns the surface returned; null means that some step
  // failed.
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, src.w, src.h);
  SDL_Surface* out = t ? SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  bool ok = out != nullptr;
  if (ok) {
    SavedClip clip(r);
    SDL_Texture* target = SDL_GetRenderTarget(r);
    ok = SDL_SetRenderTarget(r, t) == 0;
    if (ok) {
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
      // The pixels have to be read while `t` is still the target, as SDL reads from the current
      // one.
      ok = SDL_RenderCopy(r, tex, &src, nullptr) == 0 &&
           SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) == 0;
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      SDL_SetRenderTarget(r, target);
    }
  }
  if (t) SDL_DestroyTexture(t);
  if (!ok && out) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  return out;
}

// Two lanes of 8 bits at once: a + (b - a) * f / 256 for each channel.
inline Uint32 lerpPixel(Uint32 a, Uint32 b, Uint32 f) {
  // The masks leave 8 free bits above each channel, and 255 * 256 still fits in 16 bits, so the
  // lanes don't run into each other. `f` goes from 0 to 255; 0 and 255 mixed at 128 give 127, as
  // the fraction is cut off.
  const Uint32 rb = (((a & 0x00ff00ffu) * (256 - f) + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
  const Uint32 ag = (((a >> 8) & 0x00ff00ffu) * (256 - f) + ((b >> 8) & 0x00ff00ffu) * f) & 0xff00ff00u;
  return rb | ag;
}

constexpr int64_t keptPixelBudget = 16 << 20;  // 64 MB of kept pictures and shapes each, at most
constexpr uint64_t keptFrames = 600;           // frames drawn without a kept texture before it goes
}  // namespace

// Chooses the way to draw from the transform: a plain copy when upright, SDL's turned copy or
// turnPicture when rotated or mirrored, and two triangles when skewed. `box` says where the region
// lies in the object's own coordinates, and its size need not match that of `src`.
void DrawContext::drawTextureRegion(const Texture& tex, PixelRect src, const Affine& toContent, const Bounds& box,
                                    Color tint, float alpha) {
  if (!tex.tex || src.w <= 0 || src.h <= 0) return;
  const float a = clamp01(alpha * tint.a);
  if (a <= 0) return;
  const Affine m = toPixels(toContent);
  const Uint8 r = toByte(tint.r), g = toByte(tint.g), b = toByte(tint.b), alphaByte = toByte(a);
  const SDL_Rect srcRect{src.x, src.y, src.w, src.h};
  const bool whole = src.x == 0 && src.y == 0 && src.w == tex.w && src.h == tex.h;

  // A rotated, scaled or mirrored box (no skew) is what SDL_RenderCopyEx draws.
  const float colX = std::hypot(m.a, m.b), colY = std::hypot(m.c, m.d);
  // Tests whether the transformed axes are still at right angles. The dot product is compared with
  // the lengths of the axes, so the tolerance is the same for small and large scales.
  if (colX > 0 && colY > 0 && std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * colX * colY) {
    // The angle is taken from the y axis, and mirroring is then read off the x axis. For a box
    // flipped vertically (a = 1, d = -1) theta is half a turn and signedX is -1: half a turn plus
    // a horizontal flip is the vertical flip.
    const float theta = std::atan2(-m.c, m.d);
    const float cs = std::cos(theta), sn = std::sin(theta);
    const float signedX = m.a * cs + m.b * sn;
    float w = colX * (box.xMax - box.xMin), h = colY * (box.yMax - box.yMin);
    // Within a pixel of its own size: drawn at its own size, not resampled.
    if (std::fabs(w - static_cast<float>(src.w)) < 1 && std::fabs(h - static_cast<float>(src.h)) < 1) {
      w = static_cast<float>(src.w);
      h = static_cast<float>(src.h);
    }
    // Position comes from the centre, which rotation and mirroring leave where it is; SDL turns
    // the rectangle around the same point.
    const Vec2 c = m.apply({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2});
    SDL_Texture* drawn = tex.tex;
    const SDL_Rect* from = whole ? nullptr : &srcRect;
    // The software renderer draws at whole pixels (it truncates the size).
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    // Only pictures drawn at a size other than their own gain from a kept copy, and sizes above 4
    // * 1024 * 1024 pixels aren't kept. Until a copy exists the original is drawn scaled.
    if (state_->software && tex.picture && (iw != src.w || ih != src.h) && iw > 0 && ih > 0 &&
        static_cast<int64_t>(iw) * ih <= (4 << 20)) {
      const ScaleKey key{tex.tex, src.x, src.y, src.w, src.h, iw, ih};
      const Kept* k = state_->scaled.find(key, state_->frame);
      if (!k && state_->scaled.wanted(key, state_->frame)) {
        if (SDL_Texture* t = scaledRegion(renderer_, tex.tex, srcRect, iw, ih)) {
          state_->scaled.add(key, Kept{t, iw, ih, tex.opaque, state_->frame}, keptPixelBudget);
          k = state_->scaled.find(key, state_->frame);
        }
      }
      if (k) {
        // The kept texture is the region itself, so it is drawn whole. The size becomes the whole
        // number it was made for, which avoids scaling it a second time.
        drawn = k->tex;
        from = nullptr;
        w = static_cast<float>(iw);
        h = static_cast<float>(ih);
      }
    }
    // Set on every draw, because the texture may still carry the tint of whatever used it last.
    SDL_SetTextureColorMod(drawn, r, g, b);
    SDL_SetTextureAlphaMod(drawn, alphaByte);
    const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    if (theta == 0 && signedX > 0) {
      // What has no transparent pixel and shows whole is copied, not blended.
      SDL_SetTextureBlendMode(drawn, tex.opaque && alphaByte == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopyF(renderer_, drawn, from, &dst);
      SDL_SetTextureBlendMode(drawn, SDL_BLENDMODE_BLEND);
    } else if (!(state_->software && tex.picture && turnPicture(tex, srcRect, m, box, r, g, b, alphaByte))) {
      // SDL wants degrees clockwise, and with y pointing down a positive theta turns clockwise;
      // the null centre means the middle of `dst`.
      SDL_RenderCopyExF(renderer_, drawn, from, &dst, theta * 57.29577951308232, nullptr,
                        signedX < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }
    return;
  }
  if (state_->software && tex.picture && turnPicture(tex, srcRect, m, box, r, g, b, alphaByte)) return;
  // Skewed (a rotated child of a stretched group): two textured triangles.
  SDL_SetTextureColorMod(tex.tex, r, g, b);
  SDL_SetTextureAlphaMod(tex.tex, alphaByte);
  const Vec2 p[4] = {m.apply({box.xMin, box.yMin}), m.apply({box.xMax, box.yMin}), m.apply({box.xMax, box.yMax}),
                     m.apply({box.xMin, box.yMax})};
  // Texture coordinates are fractions of the whole texture: a region from 64 to 96 in one 256 wide
  // runs from 0.25 to 0.375.
  const float u0 = static_cast<float>(src.x) / tex.w, u1 = static_cast<float>(src.x + src.w) / tex.w;
  const float v0 = static_cast<float>(src.y) / tex.h, v1 = static_cast<float>(src.y + src.h) / tex.h;
  const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, {255, 255, 255, 255}, uv[i]};
  static const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, tex.tex, v, 4, idx, 6);
}

namespace {
// A picture decoded as RGBA32 (for CPU work on its pixels); nullptr when unreadable.
SDL_Surface* rgbaSurface(const std::string& path) {
  auto& converted = convertedSurfaces().surfaces;
  auto it = converted.find(path);
  if (it != converted.end()) return it->second;
  SDL_Surface* src = imageSurface(path);
  if (!src) return nullptr;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
  if (c) {
    converted[path] = c;
    releaseImageSurface(path);  // the converted copy is the one read
  }
  return c;
}

// Brightness from 0 to 1, with alpha left out. The weights add up to 1, so white gives 1 and pure
// red 0.299.
float luminance(const Uint8* p) { return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.f; }

SDL_Texture* textureFrom(SDL_Renderer* r, SDL_Surface* s) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

// The masked (or filtered) region of a picture for one object.
struct MaskRaster {
  // Holds the result along with every input it was made from, so that drawPicture can tell by
  // comparison whether it still applies.
  std::weak_ptr<char> renderer;
  std::string path, maskPath;
  DrawContext::PixelRect src;
  bool gray = false;
  float mx = 0, my = 0, msx = 0, msy = 0, bw = 0, bh = 0;
  DrawContext::Texture tex;
  void drop() {
    if (tex.tex && !renderer.expired()) SDL_DestroyTexture(tex.tex);
    tex = {};
  }
  ~MaskRaster() { drop(); }
};
}  // namespace

DrawContext::Texture DrawContext::image(const std::string& path, bool grayscale) {
  if (!grayscale) return image(path);
  // The prefix keeps the grey version apart from the coloured one, which is stored in the same map
  // under the bare path.
  const std::string key = std::string("\x01gray:") + path;
  auto it = state_->textures.find(key);
  if (it != state_->textures.end()) return it->second;
  Texture t;
  if (SDL_Surface* c = rgbaSurface(path)) {
    // Works on a copy, because the cached surface is also read for masks and for coloured
    // pictures.
    SDL_Surface* g = SDL_DuplicateSurface(c);
    if (g) {
      SDL_LockSurface(g);
      for (int y = 0; y < g->h; ++y) {
        auto* row = static_cast<Uint8*>(g->pixels) + y * g->pitch;
        for (int x = 0; x < g->w; ++x) {
          Uint8* p = row + 4 * x;
          const Uint8 l = toByte(luminance(p));
          p[0] = p[1] = p[2] = l;
        }
      }
      SDL_UnlockSurface(g);
      t.tex = textureFrom(renderer_, g);
      t.w = g->w;
      t.h = g->h;
      t.opaque = surfaceOpaque(g);
      t.picture = true;
      SDL_FreeSurface(g);
    }
  }
  if (!t.tex) return t;
  state_->textures.emplace(key, t);
  return t;
}

// Without a mask this goes straight to the texture. With one, picture and mask are combined on the
// CPU into a texture kept with the owner, which is then drawn like any other. An empty `src`
// stands for the whole picture.
void DrawContext::drawPicture(const DisplayObject& owner, const std::string& path, PixelRect src, bool grayscale,
                              const Affine& toContent, const Bounds& box, Color tint, float alpha) {
  if (owner.maskPath.empty()) {
    const Texture whole = image(path, grayscale);
    if (!whole.tex) return;
    if (src.w <= 0 || src.h <= 0) {
      drawTexture(whole, toContent, box, tint, alpha);
      return;
    }
    // A sub-texture view: SDL draws a source rectangle through the same path.
    drawTextureRegion(whole, src, toContent, box, tint, alpha);
    return;
  }
  SDL_Surface* pic = rgbaSurface(path);
  SDL_Surface* mask = rgbaSurface(owner.maskPath);
  if (!pic || !mask) return;
  if (src.w <= 0 || src.h <= 0) src = {0, 0, pic->w, pic->h};
  // Cuts the region to the picture, so the loops below can't read past its right or bottom edge; a
  // negative corner or a region wholly outside is turned away.
  src.w = std::min(src.w, pic->w - src.x);
  src.h = std::min(src.h, pic->h - src.y);
  if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0) return;
  if (!owner.maskCache) owner.maskCache = std::make_shared<MaskRaster>();
  auto* mr = static_cast<MaskRaster*>(owner.maskCache.get());
  const float bw = box.width(), bh = box.height();
  // The texture itself is part of the test, so a failed attempt is repeated at the next draw. The
  // object's place, tint and alpha aren't, as they don't change the pixels; moving or fading it
  // costs no new raster.
  const bool same = sameOwner(mr->renderer, state_->alive) && mr->tex.tex && mr->path == path &&
                    mr->maskPath == owner.maskPath && mr->src.x == src.x && mr->src.y == src.y &&
                    mr->src.w == src.w && mr->src.h == src.h && mr->gray == grayscale && mr->mx == owner.maskX &&
                    mr->my == owner.maskY && mr->msx == owner.maskScaleX && mr->msy == owner.maskScaleY &&
                    mr->bw == bw && mr->bh == bh;
  if (!same) {
    mr->drop();
    mr->renderer = state_->alive;
    mr->path = path;
    mr->maskPath = owner.maskPath;
    mr->src = src;
    mr->gray = grayscale;
    mr->mx = owner.maskX;
    mr->my = owner.maskY;
    mr->msx = owner.maskScaleX;
    mr->msy = owner.maskScaleY;
    mr->bw = bw;
    mr->bh = bh;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return;
    // The mask is sized from its own pixels, one own unit each before scaling, and centred on the
    // box plus its offset. It doesn't stretch with the picture.
    const float mw = mask->w * owner.maskScaleX, mh = mask->h * owner.maskScaleY;
    const float mcx = (box.xMin + box.xMax) / 2 + owner.maskX, mcy = (box.yMin + box.yMax) / 2 + owner.maskY;
    SDL_LockSurface(out);
    SDL_LockSurface(pic);
    SDL_LockSurface(mask);
    for (int y = 0; y < src.h; ++y) {
      const Uint8* in = static_cast<const Uint8*>(pic->pixels) + (src.y + y) * pic->pitch + 4 * src.x;
      Uint8* o = static_cast<Uint8*>(out->pixels) + y * out->pitch;
      // Takes the centre of each picture pixel to own coordinates and on to the mask. With a box
      // from -50 to 50 shown by 200 pixels, pixel 100 lies at 0.25; in a 64 wide unscaled mask
      // around 0 that is u = 0.504, so column 32.
      const float ly = box.yMin + (y + 0.5f) * bh / src.h;
      // A mask without height gives -1, which counts as outside and hides the row, instead of
      // dividing by 0.
      const float v = std::fabs(mh) > 0 ? (ly - mcy) / mh + 0.5f : -1;
      for (int x = 0; x < src.w; ++x) {
        const Uint8* p = in + 4 * x;
        Uint8* q = o + 4 * x;
        const float lx = box.xMin + (x + 0.5f) * bw / src.w;
        const float u = std::fabs(mw) > 0 ? (lx - mcx) / mw + 0.5f : -1;
        float m = 0;
        if (u >= 0 && u < 1 && v >= 0 && v < 1) {
          const int mxp = std::min(mask->w - 1, static_cast<int>(u * mask->w));
          const int myp = std::min(mask->h - 1, static_cast<int>(v * mask->h));
          const Uint8* mp = static_cast<const Uint8*>(mask->pixels) + myp * mask->pitch + 4 * mxp;
          // White and solid mask pixels keep the picture, while black or clear ones hide it.
          // Outside the mask m stays 0, so nothing shows there.
          m = luminance(mp) * (mp[3] / 255.f);
        }
        if (grayscale) {
          q[0] = q[1] = q[2] = toByte(luminance(p));
        } else {
          q[0] = p[0];
          q[1] = p[1];
          q[2] = p[2];
        }
        // Only alpha is scaled. The colour stays at full strength, as SDL's blend mode multiplies
        // it by alpha itself.
        q[3] = static_cast<Uint8>(p[3] * m + 0.5f);
      }
    }
    SDL_UnlockSurface(mask);
    SDL_UnlockSurface(pic);
    SDL_UnlockSurface(out);
    mr->tex.tex = textureFrom(renderer_, out);
    mr->tex.w = out->w;
    mr->tex.h = out->h;
    SDL_FreeSurface(out);
  }
  drawTexture(mr->tex, toContent, box, tint, alpha);
}

// Puts all quads into one geometry call, each with its own colour at its corners, which is far
// cheaper than a call for each one.
void DrawContext::drawQuads(const Texture& tex, const Affine& toContent, const std::vector<Quad>& quads,
                            bool additive, float alpha) {
  if (!tex.tex || quads.empty()) return;
  const Affine m = toPixels(toContent);
  RendererState& s = *state_;
  s.verts.clear();
  s.indices.clear();
  static const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const Quad& q : quads) {
    const int first = static_cast<int>(s.verts.size());
    const SDL_Color c = toSdl(q.color, clamp01(alpha));
    // Fully transparent quads are left out before they add vertices, so the indices of the others
    // still fit.
    if (c.a == 0) continue;
    for (int i = 0; i < 4; ++i) {
      const Vec2 p = m.apply(q.p[i]);
      s.verts.push_back({{p.x, p.y}, c, uv[i]});
    }
    fan(s, first, 4);
  }
  if (s.indices.empty()) return;
  SDL_SetTextureColorMod(tex.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex.tex, 255);
  SDL_SetTextureBlendMode(tex.tex, additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, tex.tex, s.verts.data(), static_cast<int>(s.verts.size()), s.indices.data(),
                     static_cast<int>(s.indices.size()));
  SDL_SetTextureBlendMode(tex.tex, SDL_BLENDMODE_BLEND);
}

// Turns a picture on the CPU by asking for each target pixel where it comes from. True means that
// nothing is left to do, also when the picture is out of sight; false means that the caller has to
// draw it another way.
bool DrawContext::turnPicture(const Texture& tex, const SDL_Rect& src, const Affine& m, const Bounds& box, Uint8 r,
                              Uint8 g, Uint8 b, Uint8 a) {
  const float bw = box.width(), bh = box.height();
  if (!(std::fabs(m.determinant()) > 1e-6f) || !(bw > 0) || !(bh > 0)) return false;
  // The drawn size is left at 0 in the key: the pixels are kept at source size and serve every
  // angle and scale.
  const ScaleKey key{tex.tex, src.x, src.y, src.w, src.h, 0, 0};
  const Kept* k = state_->pixels.find(key, state_->frame);
  if (!k) {
    if (static_cast<int64_t>(src.w) * src.h > (4 << 20)) return false;
    SDL_Surface* px = regionPixels(renderer_, tex.tex, src);
    if (!px) return false;
    state_->pixels.add(key, Kept{nullptr, src.w, src.h, false, state_->frame, px}, keptPixelBudget);
    k = state_->pixels.find(key, state_->frame);
  }
  // The pixels it covers, within the clip and the target.
  const Vec2 c0 = m.apply({box.xMin, box.yMin}), c1 = m.apply({box.xMax, box.yMin}), c2 = m.apply({box.xMax, box.yMax}),
             c3 = m.apply({box.xMin, box.yMax});
  const float fx0 = std::min({c0.x, c1.x, c2.x, c3.x}), fx1 = std::max({c0.x, c1.x, c2.x, c3.x});
  const float fy0 = std::min({c0.y, c1.y, c2.y, c3.y}), fy1 = std::max({c0.y, c1.y, c2.y, c3.y});
  // There is no place to draw at, so this counts as done and the caller doesn't try the same
  // transform again.
  if (!std::isfinite(fx0) || !std::isfinite(fx1) || !std::isfinite(fy0) || !std::isfinite(fy1)) return true;
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_Rect area{0, 0, outW, outH};
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    if (!SDL_IntersectRect(&area, &clip, &area)) return true;
  }
  // Limits the bounds before the cast, since converting a float beyond the range of int is
  // undefined. Rounding outwards takes in pixels that are only partly covered.
  const int x0 = std::max(area.x, static_cast<int>(std::floor(std::max(fx0, -1e6f))));
  const int y0 = std::max(area.y, static_cast<int>(std::floor(std::max(fy0, -1e6f))));
  const int x1 = std::min(area.x + area.w, static_cast<int>(std::ceil(std::min(fx1, 1e6f))));
  const int y1 = std::min(area.y + area.h, static_cast<int>(std::ceil(std::min(fy1, 1e6f))));
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return true;
  // The scratch only grows, each side to the largest seen: 100 x 50 followed by 60 x 80 makes it
  // 100 x 80. Surface and texture are replaced together and so have the same size.
  if (!state_->turned || state_->turned->w < w || state_->turned->h < h) {
    const int sw = std::max(w, state_->turned ? state_->turned->w : 0), sh = std::max(h, state_->turned ? state_->turned->h : 0);
    if (state_->turnedTex) SDL_DestroyTexture(state_->turnedTex);
    if (state_->turned) SDL_FreeSurface(state_->turned);
    state_->turned = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
    state_->turnedTex =
        state_->turned ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, sw, sh) : nullptr;
    if (!state_->turnedTex) {
      if (state_->turned) SDL_FreeSurface(state_->turned);
      state_->turned = nullptr;
      return false;
    }
  }
  // Pixel centres back to texels (16.16 fixed point), sampled bilinearly;
  // outside the picture is clear.
  const Affine toTexel = Affine::scale(static_cast<float>(src.w) / bw, static_cast<float>(src.h) / bh) *
                         Affine::translate(-box.xMin, -box.yMin) * m.inverse();
  const int pw = k->pixels->w, ph = k->pixels->h, pitch = k->pixels->pitch;
  const auto* base = static_cast<const Uint8*>(k->pixels->pixels);
  auto* outBase = static_cast<Uint8*>(state_->turned->pixels);
  const int outPitch = state_->turned->pitch;
  auto texel = [&](int u, int v) -> Uint32 {
    // Texels outside count as clear, so the bilinear mix fades the picture's border and smooths
    // its turned edges.
    if (u < 0 || v < 0 || u >= pw || v >= ph) return 0;
    return reinterpret_cast<const Uint32*>(base + v * pitch)[u];
  };
  // The step in texels from one pixel to the next on a row, in 65536ths. At half size a pixel
  // moves on by two texels, so the step is 131072.
  const int64_t du = std::llround(toTexel.a * 65536.0), dv = std::llround(toTexel.b * 65536.0);
  // Where along a row a texel coordinate starting at t0 and moving by d lies in [-1, size).
  auto span = [w](double t0, double d, int size, int& lo, int& hi) {
    // This coordinate doesn't change along the row. Either it is inside throughout and sets no
    // limit, or the whole row is outside and hi < lo marks it empty.
    if (std::fabs(d) < 1e-9) {
      if (t0 < -1 || t0 >= size) hi = lo - 1;
      return;
    }
    // Solves for the pixels where the coordinate enters and leaves. From t0 = -11 with d = 0.5 and
    // size 100 it enters at 20 and leaves at 222. The range is then widened by a pixel or so
    // against rounding, and the loop checks each pixel exactly.
    double a = (-1 - t0) / d, b = (size - t0) / d;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, static_cast<int>(std::floor(std::max(a, -1.0))) - 1);
    hi = std::min(hi, static_cast<int>(std::ceil(std::min(b, static_cast<double>(w)))) + 1);
  };
  for (int y = 0; y < h; ++y) {
    const Vec2 t = toTexel.apply({x0 + 0.5f, y0 + y + 0.5f});
    auto* out = reinterpret_cast<Uint32*>(outBase + y * outPitch);
    int lo = 0, hi = w - 1;
    // Texel centres lie at halves, so 0.5 is taken off: position 3.75 becomes 3.25, a mix of
    // texels 3 and 4 with a quarter of the latter.
    span(t.x - 0.5, toTexel.a, pw, lo, hi);
    span(t.y - 0.5, toTexel.b, ph, lo, hi);
    lo = std::max(lo, 0);
    hi = std::min(hi, w - 1);
    if (hi < lo) {
      // The scratch still holds the last picture turned, so what this one doesn't cover has to be
      // cleared on every row.
      std::memset(out, 0, sizeof(Uint32) * static_cast<size_t>(w));
      continue;
    }
    std::memset(out, 0, sizeof(Uint32) * static_cast<size_t>(lo));
    std::memset(out + hi + 1, 0, sizeof(Uint32) * static_cast<size_t>(w - hi - 1));
    // Starts at `lo` by one multiplication, then only adds per pixel. 64 bits leave room for the
    // 16 fraction bits even far outside the picture.
    int64_t u = std::llround((t.x - 0.5) * 65536.0) + du * lo, v = std::llround((t.y - 0.5) * 65536.0) + dv * lo;
    for (int x = lo; x <= hi; ++x, u += du, v += dv) {
      // The shift rounds down for negative values too: -0.5 becomes -1, where a division would
      // give 0 and pick the wrong neighbour.
      const int iu = static_cast<int>(u >> 16), iv = static_cast<int>(v >> 16);
      if (iu < -1 || iv < -1 || iu >= pw || iv >= ph) {
        out[x] = 0;
        continue;
      }
      // The top 8 of the 16 fraction bits are the weight of the right and the lower neighbour, 0
      // to 255.
      const Uint32 fu = static_cast<Uint32>((u >> 8) & 255), fv = static_cast<Uint32>((v >> 8) & 255);
      Uint32 t00, t10, t01, t11;
      // All four neighbours exist, so they can be read without checks. The vector load takes two
      // texels at once, which is why iu + 1 has to lie inside the row.
      if (iu >= 0 && iv >= 0 && iu + 1 < pw && iv + 1 < ph) {
        const auto* row0 = reinterpret_cast<const Uint32*>(base + iv * pitch);
        const auto* row1 = reinterpret_cast<const Uint32*>(base + (iv + 1) * pitch);
#if defined(__SSE2__)
        // The four channels of two texels in 16-bit lanes: down, then across.
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + iu)), zero);
        const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + iu)), zero);
        // Each lane holds at most 255 * 256 = 65280 after the sum, which fits in 16 unsigned bits,
        // and the logical shift treats it as unsigned.
        const __m128i down =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - fv))),
                                         _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(fv)))),
                           8);
        const short a0 = static_cast<short>(256 - fu), a1 = static_cast<short>(fu);
        // The lower four lanes belong to the left texel and the upper four to the right one. After
        // weighting, the upper half is moved down and added, which leaves one mixed pixel in the
        // lower lanes.
        __m128i across = _mm_mullo_epi16(down, _mm_set_epi16(a1, a1, a1, a1, a0, a0, a0, a0));
        across = _mm_srli_epi16(_mm_add_epi16(across, _mm_srli_si128(across, 8)), 8);
        out[x] = static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(across, zero)));
        continue;
#else
        t00 = row0[iu];
        t10 = row0[iu + 1];
        t01 = row1[iu];
        t11 = row1[iu + 1];
#endif
      } else {
        t00 = texel(iu, iv);
        t10 = texel(iu + 1, iv);
        t01 = texel(iu, iv + 1);
        t11 = texel(iu + 1, iv + 1);
      }
      out[x] = lerpPixel(lerpPixel(t00, t10, fu), lerpPixel(t01, t11, fu), fv);
    }
  }
  const SDL_Rect part{0, 0, w, h}, dst{x0, y0, w, h};
  // Uploads only the w x h corner in use. The pitch is that of the larger scratch surface, so the
  // rows are still found.
  SDL_UpdateTexture(state_->turnedTex, &part, state_->turned->pixels, state_->turned->pitch);
  SDL_SetTextureBlendMode(state_->turnedTex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(state_->turnedTex, r, g, b);
  SDL_SetTextureAlphaMod(state_->turnedTex, a);
  SDL_RenderCopy(renderer_, state_->turnedTex, &part, &dst);
  return true;
}

// Draws an image fill as copies on whole pixels. It relies on the caller having ruled out
// rotation. True means that the fill is done, also when there is nothing to draw; false leaves it
// to the triangles.
bool DrawContext::fillTiles(const Affine& m, const Bounds& box, const Fill& fill, float alpha) {
  if (!state_->software || !(m.a > 0) || !(m.d > 0)) return false;
  const Texture tex = image(fill.imagePath);
  if (!tex.tex) return true;
  static thread_local Span xs[maxSpans], ys[maxSpans];
  const int nx = fillSpans(box.xMin, box.xMax, fill.scaleX, fill.offsetX, fill.wrapX, tex.w, xs);
  const int ny = fillSpans(box.yMin, box.yMax, fill.scaleY, fill.offsetY, fill.wrapY, tex.h, ys);
  if (nx == 0 || ny == 0) return true;
  // One copy of the picture, at the size it is drawn.
  const double copyW = std::fabs(fill.scaleX * box.width() * m.a), copyH = std::fabs(fill.scaleY * box.height() * m.d);
  // Copies thinner than a pixel or larger than the limit aren't worth keeping or can't be cut into
  // whole pixels; the negated test also catches NaN.
  if (!(copyW >= 1 && copyH >= 1 && copyW * copyH <= (4 << 20))) return false;
  const int cw = static_cast<int>(std::lround(copyW)), ch = static_cast<int>(std::lround(copyH));
  const ScaleKey key{tex.tex, 0, 0, tex.w, tex.h, cw, ch};
  const Kept* k = state_->scaled.find(key, state_->frame);
  // A copy drawn at the picture's own size needs no kept version, as the picture's texture serves
  // directly.
  if (!k && (cw != tex.w || ch != tex.h)) {
    if (!state_->scaled.wanted(key, state_->frame)) return false;
    SDL_Texture* t = scaledRegion(renderer_, tex.tex, SDL_Rect{0, 0, tex.w, tex.h}, cw, ch);
    if (!t) return false;
    state_->scaled.add(key, Kept{t, cw, ch, tex.opaque, state_->frame}, keptPixelBudget);
    k = state_->scaled.find(key, state_->frame);
  }
  SDL_Texture* copy = k ? k->tex : tex.tex;
  const SDL_Color tint = toSdl(fill.color, alpha);
  SDL_SetTextureColorMod(copy, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(copy, tint.a);
  SDL_SetTextureBlendMode(copy, tex.opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // Each cell on whole pixels (copies meet without a gap), from its part of the copy.
  auto part = [](float u0, float u1, int size, int& from, int& len, bool& flip) {
    flip = u1 < u0;
    const float lo = std::min(u0, u1), hi = std::max(u0, u1);
    // Turns a range of texture coordinates into whole pixels of the copy, at least one wide: 0.75
    // to 1 of a 50 pixel copy starts at 38 and is 12 long.
    from = std::clamp(static_cast<int>(std::lround(lo * size)), 0, size - 1);
    len = std::max(1, std::min(size, static_cast<int>(std::lround(hi * size))) - from);
  };
  for (int j = 0; j < ny; ++j) {
    const Span& sy = ys[j];
    // Neighbouring spans share an edge value, and rounding it the same way for both leaves neither
    // a gap nor an overlap between them.
    const int y0 = static_cast<int>(std::lround(m.d * sy.p0 + m.ty)), y1 = static_cast<int>(std::lround(m.d * sy.p1 + m.ty));
    if (y1 <= y0) continue;
    SDL_Rect src{};
    bool flipY = false;
    part(sy.u0, sy.u1, ch, src.y, src.h, flipY);
    for (int i = 0; i < nx; ++i) {
      const Span& sx = xs[i];
      const int x0 = static_cast<int>(std::lround(m.a * sx.p0 + m.tx)), x1 = static_cast<int>(std::lround(m.a * sx.p1 + m.tx));
      if (x1 <= x0) continue;
      bool flipX = false;
      part(sx.u0, sx.u1, cw, src.x, src.w, flipX);
      const SDL_Rect dst{x0, y0, x1 - x0, y1 - y0};
      if (!flipX && !flipY)
        SDL_RenderCopy(renderer_, copy, &src, &dst);
      else
        SDL_RenderCopyEx(renderer_, copy, &src, &dst, 0, nullptr,
                         static_cast<SDL_RendererFlip>((flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0)));
    }
  }
  // The copy may be the picture's shared texture, so it goes back to blending.
  SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  return true;
}

// Tries to draw an unrotated shape without triangles. True means that fill and stroke are both
// done or nothing would show; false means that nothing has been drawn and the caller has to do
// both.
bool DrawContext::fillUpright(const Affine& toContent, Outline shape, const Vec2* pts, int n, const Bounds& box,
                              float radius, const Fill& fill, float strokeWidth, Color strokeColor, float alpha) {
  const Affine m = toPixels(toContent);
  if (m.b != 0 || m.c != 0) return false;
  alpha = clamp01(alpha);
  if (alpha <= 0) return true;
  if (fill.kind == Fill::Kind::Image) {
    if (shape != Outline::Box || !fillTiles(m, box, fill, alpha)) return false;
    if (strokeWidth > 0) strokeConvex(toContent, pts, n, strokeWidth, strokeColor, alpha);
    return true;
  }
  float x0 = m.a * box.xMin + m.tx, x1 = m.a * box.xMax + m.tx;
  float y0 = m.d * box.yMin + m.ty, y1 = m.d * box.yMax + m.ty;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) || x1 - x0 > 1e5f ||
      y1 - y0 > 1e5f)
    return true;
  const bool stroked = strokeWidth > 0 && strokeColor.a * alpha > 0;
  if (shape == Outline::Box && fill.kind != Fill::Kind::Gradient) {
    // The pixels whose centres lie inside, as the triangles would fill them.
    const SDL_Color c = toSdl(fill.color, alpha);
    if (fill.kind == Fill::Kind::Solid && c.a > 0) {
      // A pixel is filled when its centre is inside: a left edge at 10.3 starts at pixel 10, one
      // at 10.6 at pixel 11. Boxes that share an edge therefore don't cover a pixel twice.
      const int ix0 = static_cast<int>(std::ceil(x0 - 0.5f)), iy0 = static_cast<int>(std::ceil(y0 - 0.5f));
      const SDL_Rect r{ix0, iy0, static_cast<int>(std::ceil(x1 - 0.5f)) - ix0,
                       static_cast<int>(std::ceil(y1 - 0.5f)) - iy0};
      SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
      if (r.w > 0 && r.h > 0) SDL_RenderFillRect(renderer_, &r);
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    if (stroked) strokeConvex(toContent, pts, n, strokeWidth, strokeColor, alpha);
    return true;
  }
  if (!state_->software) return false;  // other renderers fill triangles in hardware
  // The fill and the stroke each as a picture of their own at their size in
  // pixels, with their colours at full alpha, drawn where the triangles
  // would be (the same pixels: the triangles in it are moved by whole
  // pixels). Until one is kept, its triangles are drawn.
  const float sx = std::fabs(m.a), sy = std::fabs(m.d);
  // Room around the shape for its stroke. strokeConvex lets a corner reach at most half / 0.25
  // outwards, which is twice the line width; one more pixel takes up rounding.
  const int pad = static_cast<int>(std::ceil(2 * strokeWidth * std::max(sx, sy))) + 1;
  // Only the fraction within a pixel goes into the key. A shape from 10.25 to 50.75 is kept as
  // 0.25 to 40.75, so the same picture serves at 30.25 to 70.75.
  const float left = std::floor(x0), top = std::floor(y0);
  const int w = static_cast<int>(std::ceil(x1) - left) + 2 * pad, h = static_cast<int>(std::ceil(y1) - top) + 2 * pad;
  auto bits = [](float v) {
    int i;
    std::memcpy(&i, &v, sizeof i);
    return i;
  };
  auto packed = [](Color col) {
    const SDL_Color c = toSdl(col, 1);
    return static_cast<Uint32>(c.r) << 24 | static_cast<Uint32>(c.g) << 16 | static_cast<Uint32>(c.b) << 8 | c.a;
  };
  // The shape's own transform, moved by whole pixels so that its upper left corner lies just
  // inside the padding.
  const Affine place = Affine::translate(pad - left, pad - top) * m;
  for (int part = 0; part < 2; ++part) {
    // Part 0 is the fill and part 1 the stroke. They are separate pictures drawn in this order, so
    // the stroke lies on top and a change to one leaves the other kept.
    if (part == 0 ? fill.kind == Fill::Kind::None : !stroked) continue;
    const ShapeKey key{static_cast<int>(shape) * 2 + part, bits(x1 - left), bits(y1 - top), bits(x0 - left),
                       bits(y0 - top), part ? bits(strokeWidth * std::max(sx, sy)) : bits(radius * sx),
                       part ? packed(strokeColor) : packed(fill.color),
                       fill.kind == Fill::Kind::Gradient ? packed(fill.color2) : 0, static_cast<Uint32>(bits(radius * sy)),
                       part ? 0 : static_cast<int>(fill.kind)};
    const Kept* k = state_->shapes.find(key, state_->frame);
    if (!k && static_cast<int64_t>(w) * h <= (4 << 20) && state_->shapes.wanted(key, state_->frame)) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* soft = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
      if (soft) {
        {
          // The inner block ends the context before its renderer is released, since it points into
          // the state that releaseRenderer deletes.
          DrawContext local(soft, 0, 0, 1);
          SDL_SetRenderDrawBlendMode(soft, SDL_BLENDMODE_NONE);  // its own colour, alpha and all
          if (part == 0)
            local.fillConvex(place, pts, n, box, fill, 1);
          else
            local.strokeConvex(place, pts, n, strokeWidth, strokeColor, 1);
          // SDL may hold drawing commands back, so they are forced out before the surface is read.
          SDL_RenderFlush(soft);
        }
        // The state goes first, while the renderer its textures belong to still exists.
        releaseRenderer(soft);
        SDL_DestroyRenderer(soft);
        if (SDL_Texture* t = textureFrom(renderer_, s)) {
          state_->shapes.add(key, Kept{t, w, h, false, state_->frame}, keptPixelBudget);
          k = state_->shapes.find(key, state_->frame);
        }
      }
      if (s) SDL_FreeSurface(s);
    }
    if (!k) {
      if (part == 0)
        fillConvex(toContent, pts, n, box, fill, alpha);
      else
        strokeConvex(toContent, pts, n, strokeWidth, strokeColor, alpha);
      continue;
    }
    SDL_SetTextureColorMod(k->tex, 255, 255, 255);
    // The picture was made at full alpha and is faded here, so a shape fading in or out goes on
    // using the same one.
    SDL_SetTextureAlphaMod(k->tex, toByte(alpha));
    const SDL_Rect dst{static_cast<int>(left) - pad, static_cast<int>(top) - pad, k->w, k->h};
    SDL_RenderCopy(renderer_, k->tex, nullptr, &dst);
  }
  return true;
}

// Fills a convex outline given in own coordinates; the fan and the clipping both depend on it
// being convex. `box` sets where a gradient starts and ends and how image copies are laid out,
// apart from the points themselves.
void DrawContext::fillConvex(const Affine& toContent, const Vec2* pts, int n, const Bounds& box, const Fill& fill,
                             float alpha) {
  if (n < 3 || fill.kind == Fill::Kind::None) return;
  alpha = clamp01(alpha);
  if (alpha <= 0) return;
  const Affine m = toPixels(toContent);
  RendererState& s = *state_;
  s.verts.clear();
  s.indices.clear();
  const float boxH = box.yMax - box.yMin;

  if (fill.kind != Fill::Kind::Image) {
    const SDL_Color solid = toSdl(fill.color, alpha);
    for (int i = 0; i < n; ++i) {
      const Vec2 p = m.apply(pts[i]);
      SDL_Color c = solid;
      // The gradient runs down the box, from `color` at yMin to `color2` at yMax. It is worked out
      // at the corners only, and the renderer blends between them.
      if (fill.kind == Fill::Kind::Gradient)
        c = toSdl(lerp(fill.color, fill.color2, boxH > 0 ? clamp01((pts[i].y - box.yMin) / boxH) : 0), alpha);
      s.verts.push_back({{p.x, p.y}, c, {0, 0}});
    }
    fan(s, 0, n);
    SDL_RenderGeometry(renderer_, nullptr, s.verts.data(), static_cast<int>(s.verts.size()), s.indices.data(),
                       static_cast<int>(s.indices.size()));
    return;
  }

  const Texture tex = image(fill.imagePath);
  if (!tex.tex) return;
  SDL_SetTextureColorMod(tex.tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex.tex, 255);
  static thread_local Span xs[maxSpans], ys[maxSpans];
  const int nx = fillSpans(box.xMin, box.xMax, fill.scaleX, fill.offsetX, fill.wrapX, tex.w, xs);
  const int ny = fillSpans(box.yMin, box.yMax, fill.scaleY, fill.offsetY, fill.wrapY, tex.h, ys);
  const SDL_Color tint = toSdl(fill.color, alpha);
  // A box-shaped outline needs no clipping: its cells are the spans themselves.
  const bool isBox = n == 4 && pts[0].x == box.xMin && pts[0].y == box.yMin && pts[2].x == box.xMax &&
                     pts[2].y == box.yMax && pts[1].y == box.yMin && pts[3].x == box.xMin;
  // Tiles of an unrotated box meet on whole pixels: renderers that draw an
  // axis-aligned quad as a blit truncate its edges, which left a one-pixel
  // gap between two copies.
  const bool snapTiles = isBox && (nx > 1 || ny > 1) && m.b == 0 && m.c == 0;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Span& sx = xs[i];
      const Span& sy = ys[j];
      const std::vector<Vec2>* cell;
      if (isBox) {
        s.clipB.assign({{sx.p0, sy.p0}, {sx.p1, sy.p0}, {sx.p1, sy.p1}, {sx.p0, sy.p1}});
        cell = &s.clipB;
      } else {
        // Cuts the outline to the cell, one side after another. The two buffers swap roles each
        // time, and after four cuts the result is in clipA.
        s.clipA.assign(pts, pts + n);
        clipAxis(s.clipA, s.clipB, true, sx.p0, false);
        clipAxis(s.clipB, s.clipA, true, sx.p1, true);
        clipAxis(s.clipA, s.clipB, false, sy.p0, false);
        clipAxis(s.clipB, s.clipA, false, sy.p1, true);
        cell = &s.clipA;
      }
      // The cell lies outside the outline or only touches it.
      if (cell->size() < 3) continue;
      const int first = static_cast<int>(s.verts.size());
      const float dx = sx.p1 - sx.p0, dy = sy.p1 - sy.p0;
      for (const Vec2& q : *cell) {
        // How far the point lies across the cell, 0 to 1, which then picks the texture coordinate
        // between the span's ends; this also holds for mirrored spans, where u1 is below u0.
        const float fu = dx > 0 ? (q.x - sx.p0) / dx : 0, fv = dy > 0 ? (q.y - sy.p0) / dy : 0;
        Vec2 p = m.apply(q);
        if (snapTiles) p = {std::round(p.x), std::round(p.y)};
        s.verts.push_back({{p.x, p.y}, tint, {sx.u0 + (sx.u1 - sx.u0) * fu, sy.u0 + (sy.u1 - sy.u0) * fv}});
      }
      fan(s, first, static_cast<int>(cell->size()));
    }
  }
  if (!s.indices.empty())
    SDL_RenderGeometry(renderer_, tex.tex, s.verts.data(), static_cast<int>(s.verts.size()), s.indices.data(),
                       static_cast<int>(s.indices.size()));
}

// Draws a closed line centred on a convex outline, as a ring of quads between an outer and an
// inner point at each corner. The width is in own units and so scales with the object.
void DrawContext::strokeConvex(const Affine& toContent, const Vec2* pts, int n, float width, Color color,
                               float alpha) {
  alpha = clamp01(alpha * color.a);
  if (n < 3 || !(width > 0) || alpha <= 0) return;
  const Affine m = toPixels(toContent);
  RendererState& s = *state_;
  Vec2 centre{0, 0};
  for (int i = 0; i < n; ++i) {
    centre.x += pts[i].x / n;
    centre.y += pts[i].y / n;
  }
  // Outward edge normals, then mitred offsets at the corners.
  auto normal = [&](int i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % n];
    float nx = b.y - a.y, ny = a.x - b.x;
    const float len = std::hypot(nx, ny);
    if (len <= 0) return Vec2{0, 0};
    nx /= len;
    ny /= len;
    // The centre lies inside a convex outline, so a normal pointing towards it is turned round.
    // Points may thus run clockwise or the other way.
    if (nx * ((a.x + b.x) / 2 - centre.x) + ny * ((a.y + b.y) / 2 - centre.y) < 0) {
      nx = -nx;
      ny = -ny;
    }
    return Vec2{nx, ny};
  };
  s.verts.clear();
  s.indices.clear();
  const SDL_Color c = toSdl(color, alpha);
  const float half = width / 2;
  Vec2 prev = normal(n - 1);
  for (int i = 0; i < n; ++i) {
    const Vec2 cur = normal(i);
    Vec2 mid{prev.x + cur.x, prev.y + cur.y};
    const float len = std::hypot(mid.x, mid.y);
    if (len > 1e-6f) {
      mid = {mid.x / len, mid.y / len};
      // The offset at a corner grows by 1 / cos of half the angle between the normals, which keeps
      // the line's width even. At a square corner with half = 1 the cosine is 0.707, and the
      // offset becomes (1, 1). The floor of 0.25 keeps sharp corners from shooting out.
      const float cosHalf = std::max(mid.x * cur.x + mid.y * cur.y, 0.25f);
      mid = {mid.x * half / cosHalf, mid.y * half / cosHalf};
    } else {
      // The normals cancel out, as at a line that turns straight back, so there is no middle
      // direction to scale.
      mid = {cur.x * half, cur.y * half};
    }
    const Vec2 outer = m.apply({pts[i].x + mid.x, pts[i].y + mid.y});
    const Vec2 inner = m.apply({pts[i].x - mid.x, pts[i].y - mid.y});
    s.verts.push_back({{outer.x, outer.y}, c, {0, 0}});
    s.verts.push_back({{inner.x, inner.y}, c, {0, 0}});
    prev = cur;
  }
  for (int i = 0; i < n; ++i) {
    // Outer points have even numbers and inner ones odd. The remainder joins the last corner to
    // the first, which closes the ring.
    const int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
    for (int k : {o0, o1, i1, o0, i1, i0}) s.indices.push_back(k);
  }
  SDL_RenderGeometry(renderer_, nullptr, s.verts.data(), static_cast<int>(s.verts.size()), s.indices.data(),
                     static_cast<int>(s.indices.size()));
}

void drawStage(Engine& engine, SDL_Renderer* renderer) {
  // Kept between calls on the same thread, so the memory of the list can be used again from frame
  // to frame.
  static thread_local DrawList list;
  list.build(engine);
  beginFrame(renderer);
  list.draw(renderer, nullptr);
}

void beginFrame(SDL_Renderer* renderer) {
  RendererState& s = stateFor(renderer);
  // Call it once for each frame drawn. Counting twice would make wanted miss its second frame in a
  // row, and not counting would keep anything from growing old.
  ++s.frame;
  // Going through the sets costs a little, so it is done every 60 frames; an entry may therefore
  // stay up to 59 frames past its limit.
  if (s.frame % 60 == 0) {
    s.scaled.age(s.frame, keptFrames);
    s.shapes.age(s.frame, keptFrames);
  }
}

// Has to come before SDL_DestroyRenderer, and no DrawContext for this renderer may be used
// afterwards. Deleting the state also ends `alive`, which tells text and mask caches to leave
// their textures alone.
void releaseRenderer(SDL_Renderer* renderer) {
  auto& states = registry();
  std::erase_if(states, [&](const std::unique_ptr<RendererState>& s) { return s->renderer == renderer; });
}

void releaseImageCaches() {
  markDirty();  // pictures are read again: what shows may have been replaced
  // Covers every renderer, and clears the failed paths too, so a picture that was missing before
  // gets another try.
  for (auto& s : registry()) s->dropTextures();
  convertedSurfaces().clear();
  releaseImageSurfaces();
  releaseFonts();
}

}  // namespace eng
