#include "engine/Render.h"

#include "engine/Fonts.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/Engine.h"

namespace eng {

struct RendererState {
  SDL_Renderer* renderer = nullptr;
  // Text caches hold a weak view of this, so a texture is never destroyed
  // after its renderer.
  std::shared_ptr<char> alive = std::make_shared<char>(0);
  std::unordered_map<std::string, DrawContext::Texture> textures;
  std::unordered_set<std::string> failed;
  std::vector<SDL_Vertex> verts;
  std::vector<int> indices;
  std::vector<Vec2> outline, clipA, clipB;
  std::vector<SDL_Rect> clips;  // the clip stack of the frame being drawn

  void dropTextures() {
    for (auto& [path, t] : textures)
      if (t.tex) SDL_DestroyTexture(t.tex);
    textures.clear();
    failed.clear();
  }
  ~RendererState() { dropTextures(); }
};

namespace {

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

std::vector<std::unique_ptr<RendererState>>& registry() {
  static std::vector<std::unique_ptr<RendererState>> states;
  return states;
}

RendererState& stateFor(SDL_Renderer* r) {
  for (auto& s : registry())
    if (s->renderer == r) return *s;
  auto s = std::make_unique<RendererState>();
  s->renderer = r;
  registry().push_back(std::move(s));
  return *registry().back();
}

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN -> 0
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
  const float len = b1 - b0;
  const float copy = scale * len;
  if (!(len > 0) || !(std::fabs(copy) > 1e-6f) || !std::isfinite(copy) || !std::isfinite(offset)) return 0;
  // Whole copies of shift change nothing when tiling; keeps the copy count small.
  if (wrap != Wrap::Clamp) offset = std::fmod(offset, wrap == Wrap::MirroredRepeat ? 2.f : 1.f);
  const float t0 = -offset, t1 = len / copy - offset;  // copies across the box (t1 < t0 when mirrored)
  const float tLo = std::min(t0, t1), tHi = std::max(t0, t1);
  auto place = [&](float t) { return b0 + (t + offset) * copy; };
  int n = 0;
  auto emit = [&](float ta, float tb, float ua, float ub) {
    if (n >= maxSpans || !(tb > ta)) return;
    float pa = place(ta), pb = place(tb);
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
  for (double k = kFirst; k < tHi && n < maxSpans && k < kFirst + maxSpans; k += 1) {
    const float ta = std::max(tLo, static_cast<float>(k)), tb = std::min(tHi, static_cast<float>(k + 1));
    float ua = ta - static_cast<float>(k), ub = tb - static_cast<float>(k);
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
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = in[i], b = in[(i + 1) % n];
    const float va = xAxis ? a.x : a.y, vb = xAxis ? b.x : b.y;
    const bool ina = keepBelow ? va <= limit : va >= limit;
    const bool inb = keepBelow ? vb <= limit : vb >= limit;
    if (ina) out.push_back(a);
    if (ina != inb) {
      const float t = (limit - va) / (vb - va);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
}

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
  contentToPixels_ = Affine{ppu_, 0, 0, ppu_, -originX * ppu_, -originY * ppu_};
}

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
  r.w = static_cast<int>(std::lround(b.xMax)) - r.x;
  r.h = static_cast<int>(std::lround(b.yMax)) - r.y;
  std::vector<SDL_Rect>& stack = state_->clips;
  if (!stack.empty()) {
    SDL_Rect both;
    if (!SDL_IntersectRect(&stack.back(), &r, &both)) return false;
    r = both;
  }
  if (r.w <= 0 || r.h <= 0) return false;
  stack.push_back(r);
  SDL_RenderSetClipRect(renderer_, &r);
  return true;
}

void DrawContext::popClip() {
  std::vector<SDL_Rect>& stack = state_->clips;
  if (stack.empty()) return;
  stack.pop_back();
  SDL_RenderSetClipRect(renderer_, stack.empty() ? nullptr : &stack.back());
}

std::vector<Vec2>& DrawContext::outline() {
  state_->outline.clear();
  return state_->outline;
}

int DrawContext::arcSegments(const Affine& toContent, float radius, float radians) const {
  const Affine m = toPixels(toContent);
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
    t.tex = SDL_CreateTextureFromSurface(renderer_, s);
    if (t.tex) {
      t.w = s->w;
      t.h = s->h;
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
    uint64_t revision = 0;
    float scale = 0;
    DrawContext::Texture tex;
  };
  Slot slots[2];
  static void drop(Slot& s) {
    if (s.tex.tex && !s.renderer.expired()) SDL_DestroyTexture(s.tex.tex);
    s = Slot{};
  }
  ~TextRaster() {
    for (Slot& s : slots) drop(s);
  }
};

bool sameOwner(const std::weak_ptr<char>& w, const std::shared_ptr<char>& s) {
  return !w.owner_before(s) && !s.owner_before(w);
}

// The owner's slot for this renderer: its own, else a free one (emptied).
TextRaster::Slot& rasterSlot(std::shared_ptr<void>& cache, const std::shared_ptr<char>& alive) {
  if (!cache) cache = std::make_shared<TextRaster>();
  auto* raster = static_cast<TextRaster*>(cache.get());
  for (auto& s : raster->slots)
    if (sameOwner(s.renderer, alive)) return s;
  TextRaster::Slot* slot = nullptr;
  for (auto& s : raster->slots)
    if (!slot && s.renderer.expired()) slot = &s;
  if (!slot) slot = &raster->slots[1];
  TextRaster::drop(*slot);
  return *slot;
}
}  // namespace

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

DrawContext::Texture DrawContext::surface(std::shared_ptr<void>& cache, SDL_Surface* s, uint64_t revision) {
  TextRaster::Slot* slot = &rasterSlot(cache, state_->alive);
  if (sameOwner(slot->renderer, state_->alive) && slot->revision == revision && slot->tex.tex) return slot->tex;
  if (!s) return {};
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

void DrawContext::drawTextureRegion(const Texture& tex, PixelRect src, const Affine& toContent, const Bounds& box,
                                    Color tint, float alpha) {
  if (!tex.tex || src.w <= 0 || src.h <= 0) return;
  const float a = clamp01(alpha * tint.a);
  if (a <= 0) return;
  const Affine m = toPixels(toContent);
  SDL_SetTextureColorMod(tex.tex, toByte(tint.r), toByte(tint.g), toByte(tint.b));
  SDL_SetTextureAlphaMod(tex.tex, toByte(a));
  const SDL_Rect srcRect{src.x, src.y, src.w, src.h};
  const bool whole = src.x == 0 && src.y == 0 && src.w == tex.w && src.h == tex.h;

  // A rotated, scaled or mirrored box (no skew) is what SDL_RenderCopyEx draws.
  const float colX = std::hypot(m.a, m.b), colY = std::hypot(m.c, m.d);
  if (colX > 0 && colY > 0 && std::fabs(m.a * m.c + m.b * m.d) <= 1e-4f * colX * colY) {
    const float theta = std::atan2(-m.c, m.d);
    const float cs = std::cos(theta), sn = std::sin(theta);
    const float signedX = m.a * cs + m.b * sn;
    const float w = colX * (box.xMax - box.xMin), h = colY * (box.yMax - box.yMin);
    const Vec2 c = m.apply({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2});
    const SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    if (theta == 0 && signedX > 0)
      SDL_RenderCopyF(renderer_, tex.tex, whole ? nullptr : &srcRect, &dst);
    else
      SDL_RenderCopyExF(renderer_, tex.tex, whole ? nullptr : &srcRect, &dst, theta * 57.29577951308232, nullptr,
                        signedX < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    return;
  }
  // Skewed (a rotated child of a stretched group): two textured triangles.
  const Vec2 p[4] = {m.apply({box.xMin, box.yMin}), m.apply({box.xMax, box.yMin}), m.apply({box.xMax, box.yMax}),
                     m.apply({box.xMin, box.yMax})};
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
  const std::string key = std::string("\x01gray:") + path;
  auto it = state_->textures.find(key);
  if (it != state_->textures.end()) return it->second;
  Texture t;
  if (SDL_Surface* c = rgbaSurface(path)) {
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
      SDL_FreeSurface(g);
    }
  }
  if (!t.tex) return t;
  state_->textures.emplace(key, t);
  return t;
}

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
  src.w = std::min(src.w, pic->w - src.x);
  src.h = std::min(src.h, pic->h - src.y);
  if (src.w <= 0 || src.h <= 0 || src.x < 0 || src.y < 0) return;
  if (!owner.maskCache) owner.maskCache = std::make_shared<MaskRaster>();
  auto* mr = static_cast<MaskRaster*>(owner.maskCache.get());
  const float bw = box.width(), bh = box.height();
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
    const float mw = mask->w * owner.maskScaleX, mh = mask->h * owner.maskScaleY;
    const float mcx = (box.xMin + box.xMax) / 2 + owner.maskX, mcy = (box.yMin + box.yMax) / 2 + owner.maskY;
    SDL_LockSurface(out);
    SDL_LockSurface(pic);
    SDL_LockSurface(mask);
    for (int y = 0; y < src.h; ++y) {
      const Uint8* in = static_cast<const Uint8*>(pic->pixels) + (src.y + y) * pic->pitch + 4 * src.x;
      Uint8* o = static_cast<Uint8*>(out->pixels) + y * out->pitch;
      const float ly = box.yMin + (y + 0.5f) * bh / src.h;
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
          m = luminance(mp) * (mp[3] / 255.f);
        }
        if (grayscale) {
          q[0] = q[1] = q[2] = toByte(luminance(p));
        } else {
          q[0] = p[0];
          q[1] = p[1];
          q[2] = p[2];
        }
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
        s.clipA.assign(pts, pts + n);
        clipAxis(s.clipA, s.clipB, true, sx.p0, false);
        clipAxis(s.clipB, s.clipA, true, sx.p1, true);
        clipAxis(s.clipA, s.clipB, false, sy.p0, false);
        clipAxis(s.clipB, s.clipA, false, sy.p1, true);
        cell = &s.clipA;
      }
      if (cell->size() < 3) continue;
      const int first = static_cast<int>(s.verts.size());
      const float dx = sx.p1 - sx.p0, dy = sy.p1 - sy.p0;
      for (const Vec2& q : *cell) {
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
      const float cosHalf = std::max(mid.x * cur.x + mid.y * cur.y, 0.25f);
      mid = {mid.x * half / cosHalf, mid.y * half / cosHalf};
    } else {
      mid = {cur.x * half, cur.y * half};
    }
    const Vec2 outer = m.apply({pts[i].x + mid.x, pts[i].y + mid.y});
    const Vec2 inner = m.apply({pts[i].x - mid.x, pts[i].y - mid.y});
    s.verts.push_back({{outer.x, outer.y}, c, {0, 0}});
    s.verts.push_back({{inner.x, inner.y}, c, {0, 0}});
    prev = cur;
  }
  for (int i = 0; i < n; ++i) {
    const int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
    for (int k : {o0, o1, i1, o0, i1, i0}) s.indices.push_back(k);
  }
  SDL_RenderGeometry(renderer_, nullptr, s.verts.data(), static_cast<int>(s.verts.size()), s.indices.data(),
                     static_cast<int>(s.indices.size()));
}

void drawStage(Engine& engine, SDL_Renderer* renderer) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  // Untextured geometry takes the draw blend mode: translucent fills must blend
  // in the window's renderer as they do in the software one.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  DrawContext ctx(renderer, engine.screenOriginX(), engine.screenOriginY(), engine.pixelsPerUnit());
  stateFor(renderer).clips.clear();
  SDL_RenderSetClipRect(renderer, nullptr);
  const Group& stage = engine.stage();
  if (stage.isVisible) stage.draw(ctx, stage.localTransform(), 1.f);
}

void releaseRenderer(SDL_Renderer* renderer) {
  auto& states = registry();
  std::erase_if(states, [&](const std::unique_ptr<RendererState>& s) { return s->renderer == renderer; });
}

void releaseImageCaches() {
  markDirty();  // pictures are read again: what shows may have been replaced
  for (auto& s : registry()) s->dropTextures();
  convertedSurfaces().clear();
  releaseImageSurfaces();
  releaseFonts();
}

}  // namespace eng
