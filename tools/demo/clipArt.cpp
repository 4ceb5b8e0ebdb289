/*
 * Turns a role name such as "pet.WOBBET29" into a picture of the SVG file picked for it. A role is
 * looked up in the table and its file checked, then the drawing is rendered twice by librsvg into
 * cairo images: once small to find its visible part, once so that this part fills the box. Callers
 * get either that cairo image or an SDL copy, whose colours fromCairo converts from premultiplied
 * to straight alpha. blitScaled then places such surfaces, scaled, on a larger picture.
 */
#include "clipArt.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace demo {

// Each row gives a role, its file below the clip-art folder and the default width and height, used
// by drawClipArt when the caller names no size. One file may serve several roles. The roles are
// built elsewhere by joining a prefix and an id, so renaming one here breaks the lookup without
// any compile error.
const std::vector<ClipArtPick>& clipArtPicks() {
  static const std::vector<ClipArtPick> picks = {
      // The 40 avatars: their stills (250 x 250) and sprite sheets.
      {"avatar.pig", "animals/mammals/pig_marcelo_caiafa1.svg", 250, 250},
      {"avatar.butterfly", "animals/bugs/butterfly_jonathan_dietr_01.svg", 250, 250},
      {"avatar.chick", "animals/birds/duck_yellow_kurt_cagle_.svg", 250, 250},
      {"avatar.cow", "animals/mammals/vacca_pezzata_rossa_val_01.svg", 250, 250},
      {"avatar.horse", "animals/mammals/horses/cavallo_architetto_franc_05.svg", 250, 250},
      {"avatar.cat", "animals/mammals/cartoon_cat_gerald_g._01.svg", 250, 250},
      {"avatar.mouse", "animals/mammals/topo_architetto_francesc_01.svg", 250, 250},
      {"avatar.sheep", "animals/mammals/pecora_architetto_france_01.svg", 250, 250},
      {"avatar.crocodile", "animals/lucertolona_architetto_f_01.svg", 250, 250},
      {"avatar.whale", "animals/mammals/bluewhale-md.svg", 250, 250},
      {"avatar.dalmatian", "animals/mammals/dog_03_drawn_with_strai_01.svg", 250, 250},
      {"avatar.hippo", "animals/mammals/rhinoceros_architetto_fr_01.svg", 250, 250},
      {"avatar.lion", "animals/mammals/big_cats/leone_01_architetto_fran_01.svg", 250, 250},
      {"avatar.cheetah", "animals/mammals/big_cats/tigre05_architetto_franc_01.svg", 250, 250},
      {"avatar.ant", "animals/bugs/formichina_architetto_fr_01.svg", 250, 250},
      {"avatar.QF035", "animals/mammals/bears/bear_peterm_01.svg", 250, 250},
      {"avatar.elephant", "animals/mammals/elefante02_architetto_fr_01.svg", 250, 250},
      {"avatar.gorilla", "animals/mammals/happy_monkey_benji_park_01.svg", 250, 250},
      {"avatar.tiger", "animals/mammals/big_cats/tigre03_architetto_franc_01.svg", 250, 250},
      {"avatar.unicorn", "animals/mammals/horses/cavallo_architetto_franc_04.svg", 250, 250},
      {"avatar.zebra", "animals/mammals/goat_nicu_buculei_01.svg", 250, 250},
      {"avatar.QF052", "animals/mammals/coniglio_architetto_fran_01.svg", 250, 250},
      {"avatar.QF053", "animals/birds/new_penguin_charles_mcco_01.svg", 250, 250},
      {"avatar.QF056", "animals/birds/gufo_civetta_architetto__01.svg", 250, 250},
      {"avatar.QF058", "animals/rana_architetto_francesc_01.svg", 250, 250},
      {"avatar.QF068", "animals/turtle_jurgen_gaeremyn_01.svg", 250, 250},
      {"avatar.QF081", "animals/bugs/ladybug_01.svg", 250, 250},
      {"avatar.QF089", "animals/bugs/bee.svg", 250, 250},
      {"avatar.QF099", "animals/fish/pescetto_arancione_archi_01.svg", 250, 250},
      {"avatar.QF101", "animals/mammals/dolphin_enrique_meza_c_01.svg", 250, 250},
      {"avatar.QF062", "animals/birds/rooster_01.svg", 250, 250},
      {"avatar.QF064", "animals/mammals/monkey_head_nicu_buculei_01.svg", 250, 250},
      {"avatar.QF065", "animals/mammals/cartoon_squirrel_mike_sm1.svg", 250, 250},
      {"avatar.QF078", "animals/mammals/canguro_architetto_franc_01.svg", 250, 250},
      {"avatar.QF087", "animals/mammals/camel_head_01.svg", 250, 250},
      {"avatar.QF084", "animals/mammals/dogs/beagle_copper_ganson.svg", 250, 250},
      {"avatar.QF088", "animals/dinosaurs/dino_architetto_francesc_02.svg", 250, 250},
      {"avatar.QF090", "animals/bugs/caterpillar_david_wislon_01.svg", 250, 250},
      {"avatar.QF093", "animals/fish/yellow_gourami_01.svg", 250, 250},
      {"avatar.pony", "animals/mammals/horses/cavallo_architetto_franc_02.svg", 250, 250},
      // The eight pets and the four hosts: stills (160 x 160) and sprite sheets.
      {"pet.WOBBET29", "recreation/toys/simple_teddy_bear_gerald_01.svg", 160, 160},
      {"pet.WOBBET66", "animals/mammals/porcinet_01.svg", 160, 160},
      {"pet.WOBBET60", "animals/dinosaurs/dino_architetto_francesc_05.svg", 160, 160},
      {"pet.WOBBET20", "recreation/toys/rubber_duck1_ganson.svg", 160, 160},
      {"pet.WOBBET17", "animals/bugs/coccinellona_architetto__01.svg", 160, 160},
      {"pet.WOBBET58", "animals/birds/baby_tux_01.svg", 160, 160},
      {"pet.WOBBET42", "animals/mammals/housecats/kitten_gerald_g._01.svg", 160, 160},
      {"pet.WOBBET30", "animals/rana02_architetto_france_01.svg", 160, 160},
      {"host.Dovri", "animals/birds/gufo_civetta_architetto__01.svg", 160, 160},
      {"host.Pimzy", "animals/birds/duck_yellow_ii_kurt_cagl_.svg", 160, 160},
      {"host.Zamble", "animals/mammals/happy_monkey_benji_park_01.svg", 160, 160},
      {"host.Bimbly", "animals/mammals/dogs/bored_dog_01.svg", 160, 160},
      {"turvel", "animals/turtle_jurgen_gaeremyn_01.svg", 258, 258},
      // The counting game's animals.
      {"count.CountingBear3", "recreation/toys/teddybear_jarno_vasamaa_.svg", 120, 120},
      {"count.CountingDog", "animals/mammals/dog_05_drawn_with_strai_01.svg", 120, 120},
      {"count.CountingElephant", "animals/mammals/elefante02_architetto_fr_01.svg", 120, 120},
      {"count.CountingFrog", "animals/rana_architetto_francesc_01.svg", 120, 120},
      {"count.CountingHorse", "animals/mammals/horses/cavallo_architetto_franc_05.svg", 120, 120},
      // Things a question shows (256 x 256 question pictures).
      {"thing.apple", "food/fruit/apple.svg", 256, 256},
      {"thing.banana", "food/fruit/banana.svg", 256, 256},
      {"thing.ball", "recreation/toys/beach_ball_01.svg", 256, 256},
      {"thing.cat", "animals/mammals/cartoon_cat_gerald_g._01.svg", 256, 256},
      {"thing.duck", "recreation/toys/rubber_duck1_ganson.svg", 256, 256},
      {"thing.car", "transportation/car_jamin_ellis_.svg", 256, 256},
      {"thing.cake", "recreation/party/birthday_cake.svg", 256, 256},
      {"thing.dog", "animals/mammals/dog_06_drawn_with_strai_01.svg", 256, 256},
      {"thing.pig", "animals/mammals/pig_marcelo_caiafa1.svg", 256, 256},
      {"thing.bus", "transportation/bus1_jarno_vasamaa_01.svg", 256, 256},
      {"thing.ant", "animals/bugs/formichina_architetto_fr_01.svg", 256, 256},
      {"thing.owl", "animals/birds/gufo_civetta_architetto__01.svg", 256, 256},
      {"thing.strawberry", "food/fruit/strawberry.svg", 256, 256},
      {"thing.pear", "food/fruit/pear.svg", 256, 256},
      {"thing.bear", "recreation/toys/simple_teddy_bear_gerald_01.svg", 256, 256},
      {"thing.train", "recreation/toys/kiddy_train_orlando_kara_.svg", 256, 256},
      // The main menu's course bar (icons 0.9 of the 128-unit bottom bar).
      {"course.reading", "recreation/toys/abc_blocks_petri_lummema_01.svg", 116, 116},
      {"course.numbers", "education/slate-apple_benji_park_01.svg", 116, 116},
      {"course.my-world", "geography/svg_globe.svg", 116, 116},
      {"course.story", "education/books/stack_of_books_01.svg", 116, 116},
      {"course.songs", "recreation/music/musical_note_nicu_bucule_01.svg", 116, 116},
      {"course.lessons", "recreation/toys/abc_blocks_petri_lummema_01.svg", 116, 116},
      {"course.quill-and-poppo", "animals/birds/owl_on_branch_ganson.svg", 116, 116},
      {"course.puzzles", "shapes/jigsaw/puzzle_architetto_france_01.svg", 116, 116},
      {"course.eggmenu", "recreation/toys/rubber_duck1_ganson.svg", 116, 116},
      // The pets' houses (the pet chooser and the pet-reward panel).
      {"house.WOBBET29", "buildings/homes/home0.svg", 180, 150},
      {"house.WOBBET66", "buildings/homes/pinkhome.svg", 180, 150},
      {"house.WOBBET60", "buildings/homes/casa_verde_architetto_fr_01.svg", 180, 150},
      {"house.WOBBET20", "buildings/homes/home3.svg", 180, 150},
      {"house.WOBBET17", "buildings/homes/home5.svg", 180, 150},
      {"house.WOBBET58", "buildings/homes/home12.svg", 180, 150},
      {"house.WOBBET42", "buildings/homes/casa_dei_sogni_architett_01.svg", 180, 150},
      {"house.WOBBET30", "buildings/homes/my_house_01.svg", 180, 150},
      // Scenery.
      {"scene.tree", "recreation/cartoon_tree_01.svg", 200, 200},
      {"scene.tulips", "plants/tulips_ganson.svg", 120, 120},
      {"scene.balloons", "recreation/party/balloons_01.svg", 160, 160},
      // The pet room: the show on its television and the toys on its bookshelf.
      {"room.tvShow", "recreation/toys/rubber_duck2_ganson.svg", 60, 60},
      {"room.toyBall", "recreation/toys/beach_ball_01.svg", 64, 64},
      {"room.toyBear", "recreation/toys/stylized_teddy_bear_gera_01.svg", 64, 64},
      {"room.toyDuck", "recreation/toys/rubber_duck1_ganson.svg", 64, 64},
      // The reward games: the balloon game's dragon and pterodactyl, the
      // hide-and-seek dragon and the scenery of its worlds.
      {"reward.dragon", "animals/dinosaurs/dino_architetto_francesc_02.svg", 180, 160},
      {"reward.pterodactyl", "animals/dinosaurs/dino_architetto_francesc_10.svg", 180, 112},
      {"reward.tree1", "plants/trees/fall_coloured_tree_geral_01.svg", 220, 270},
      {"reward.tree2", "plants/trees/tree_whit_fruits_01.svg", 210, 280},
      {"reward.flower1", "plants/flowers/red_flower_01.svg", 90, 120},
      {"reward.flower2", "plants/flowers/funnyflower_02.svg", 90, 90},
      {"reward.mushroom", "plants/mushroom.svg", 110, 120},
      {"reward.toadstool", "plants/toadstool_daniel_steele_r.svg", 100, 90},
      {"reward.cactus", "plants/cacuts_01.svg", 150, 190},
  };
  return picks;
}

// The first row with the role wins, so a second row of the same name would never be reached. The
// pointer leads into the static table and stays valid while the program runs; an unknown role
// gives null.
const ClipArtPick* findClipArt(const std::string& role) {
  for (const ClipArtPick& p : clipArtPicks())
    if (role == p.role) return &p;
  return nullptr;
}

// The two parts are joined without a separator, so the root has to end with a slash.
std::string clipArtPath(const ClipArtPick& p) { return std::string(clipArtRoot) + p.file; }

// A parsed drawing: open once, render at any size or transform.
class ClipArt {
 public:
  // A file that cannot be read or parsed leaves the handle null instead of throwing; ok() then
  // reports false and render refuses to draw.
  explicit ClipArt(const std::string& file) {
    GError* err = nullptr;
    handle_ = rsvg_handle_new_from_file(file.c_str(), &err);
    if (!handle_) {
      std::fprintf(stderr, "cannot read clip art %s: %s\n", file.c_str(),
                   err ? err->message : "unknown error");
      // GLib hands the error over to the caller, so it is freed here once its message has been
      // printed.
      if (err) g_error_free(err);
    }
  }
  ~ClipArt() {
    if (handle_) g_object_unref(handle_);
  }
  // A copy would hold the same handle without a reference of its own, and the second destructor
  // would release it again.
  ClipArt(const ClipArt&) = delete;
  ClipArt& operator=(const ClipArt&) = delete;
  bool ok() const { return handle_ != nullptr; }

  // Draws the drawing into the box (x, y, w, h) of `cr`, keeping its aspect.
  bool render(cairo_t* cr, double x, double y, double w, double h) const {
    if (!handle_) return false;
    // librsvg fits the whole document into this rectangle. The rectangle may reach beyond the
    // cairo image; whatever falls outside is simply not painted, which renderClipArtCairo relies
    // on when it enlarges a drawing.
    RsvgRectangle vp{x, y, w, h};
    GError* err = nullptr;
    const bool ok = rsvg_handle_render_document(handle_, cr, &vp, &err);
    if (err) g_error_free(err);
    return ok;
  }

 private:
  // Owned by this object; null means the file could not be read.
  RsvgHandle* handle_ = nullptr;
};

// Copies the image and leaves the cairo surface to the caller, who still has to destroy it. The
// result is a separate surface to release with SDL_FreeSurface, or null when none could be made.
SDL_Surface* fromCairo(cairo_surface_t* cs) {
  // Pending drawing has to reach memory before the pixels are read directly.
  cairo_surface_flush(cs);
  const int w = cairo_image_surface_get_width(cs), h = cairo_image_surface_get_height(cs);
  const int stride = cairo_image_surface_get_stride(cs);
  const unsigned char* src = cairo_image_surface_get_data(cs);
  SDL_Surface* s = newSurface(w, h, {0, 0, 0, 0});
  if (!s || !src) return s;
  SDL_LockSurface(s);
  for (int y = 0; y < h; ++y) {
    // The stride counts bytes and may include padding, so the row is found on the byte pointer
    // before the cast. Each pixel is a 32-bit word with alpha in its top byte, and reading it as a
    // word keeps the shifts below right on either byte order.
    const uint32_t* in = reinterpret_cast<const uint32_t*>(src + y * stride);
    uint8_t* out = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = in[x];
      const uint8_t a = p >> 24;
      // Cairo stores colours already multiplied by alpha, and this divides it out again, rounding
      // to nearest: a stored 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128. A clear pixel
      // has no colour to recover and gives 0, which also avoids dividing by zero. The cap keeps a
      // value above its alpha from wrapping round in the byte.
      auto un = [a](uint32_t v) {
        return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (v * 255 + a / 2) / a) : 0);
      };
      out[x * 4 + 0] = un((p >> 16) & 0xff);
      out[x * 4 + 1] = un((p >> 8) & 0xff);
      out[x * 4 + 2] = un(p & 0xff);
      out[x * 4 + 3] = a;
    }
  }
  SDL_UnlockSurface(s);
  return s;
}

// The smallest box holding the pixels of a cairo image that are not (nearly) clear.
static SDL_Rect opaqueBounds(cairo_surface_t* cs) {
  cairo_surface_flush(cs);
  const int w = cairo_image_surface_get_width(cs), h = cairo_image_surface_get_height(cs);
  const int stride = cairo_image_surface_get_stride(cs);
  const unsigned char* data = cairo_image_surface_get_data(cs);
  // The box starts inside out, so the first visible pixel sets all four sides, and x1 still at -1
  // afterwards means that none was found.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    // Alpha of 8 or less counts as clear, so faint soft edges or shadows do not widen the box.
    for (int x = 0; x < w; ++x)
      if ((row[x] >> 24) > 8)
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (x1 < 0) return {0, 0, 0, 0};
  // x1 and y1 are the last visible column and row, hence the + 1: columns 10 to 19 are 10 wide.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The drawing fitted into w x h less `margin` on every side, its visible part
// centred and as large as the box allows (clip art often has empty borders),
// as a cairo image; release with cairo_surface_destroy.
static cairo_surface_t* renderClipArtCairo(const ClipArt& art, int w, int h, float margin = 0) {
  if (!art.ok() || w < 1 || h < 1) return nullptr;
  // Every pass draws on a new clear image of the full w x h, so positions measured in the first
  // pass can be used directly for the second.
  auto draw = [&](double x, double y, double bw, double bh) -> cairo_surface_t* {
    cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(cs);
    const bool ok = art.render(cr, x, y, bw, bh);
    // The context goes before the image is returned; the image keeps its own reference and lives
    // on.
    cairo_destroy(cr);
    if (!ok) {
      cairo_surface_destroy(cs);
      return nullptr;
    }
    return cs;
  };
  const double bw = w - 2.0 * margin, bh = h - 2.0 * margin;
  // First at half size in the middle, so a drawing that spills over its own
  // page is seen whole; then scaled so its visible part fills the box.
  const double x0 = margin + bw / 4, y0 = margin + bh / 4, w0 = bw / 2, h0 = bh / 2;
  cairo_surface_t* first = draw(x0, y0, w0, h0);
  if (!first) return nullptr;
  const SDL_Rect b = opaqueBounds(first);
  cairo_surface_destroy(first);
  // Nothing visible was found, so there is nothing to centre on and the document is fitted into
  // the box as it stands.
  if (b.w < 1 || b.h < 1) return draw(margin, margin, bw, bh);
  // The smaller ratio makes the visible part touch two opposite sides of the box and stay within
  // the other two without distortion.
  const double k = std::min(bw / b.w, bh / b.h);
  // Finds where the enlarged document must start so that its visible part ends up centred. Take a
  // 160 x 160 box with x0 = 40 and a visible part 40 wide and 80 high at (50, 40): k is min(4, 2)
  // = 2, and vx is (160 - 80) / 2 - (50 - 40) * 2 = 20. The visible left edge then lands at 20 +
  // 10 * 2 = 40, leaving 40 clear on either side.
  const double vx = margin + (bw - b.w * k) / 2 - (b.x - x0) * k;
  const double vy = margin + (bh - b.h * k) / 2 - (b.y - y0) * k;
  // The drawing is rendered again from its vectors rather than scaling the first image up, so its
  // edges stay sharp.
  return draw(vx, vy, w0 * k, h0 * k);
}

static SDL_Surface* renderClipArt(const ClipArt& art, int w, int h, float margin = 0) {
  cairo_surface_t* cs = renderClipArtCairo(art, w, h, margin);
  if (!cs) return nullptr;
  SDL_Surface* s = fromCairo(cs);
  // The SDL surface holds its own copy of the pixels, so the cairo image can go.
  cairo_surface_destroy(cs);
  return s;
}

// The pick's file, when the pick and its file exist (else the reason is printed).
static std::string pickedFile(const std::string& role) {
  // An empty result stands for either failure, so callers need a single check and print nothing
  // more themselves.
  const ClipArtPick* p = findClipArt(role);
  if (!p) {
    std::fprintf(stderr, "no clip art picked for %s\n", role.c_str());
    return {};
  }
  const std::string file = clipArtPath(*p);
  if (!std::filesystem::exists(file)) {
    std::fprintf(stderr, "clip art for %s is missing: %s\n", role.c_str(), file.c_str());
    return {};
  }
  return file;
}

SDL_Surface* drawClipArt(const std::string& role, int w, int h, float margin) {
  const std::string file = pickedFile(role);
  if (file.empty()) return nullptr;
  // pickedFile has already found this role, so p is not null here.
  const ClipArtPick* p = findClipArt(role);
  ClipArt art(file);
  // Width and height fall back to the table separately: "course.story" asked for at 0 x 64 is
  // drawn 116 x 64. The result may still be null when the file cannot be rendered.
  return renderClipArt(art, w > 0 ? w : p->width, h > 0 ? h : p->height, margin);
}

// Unlike drawClipArt this has no fallback to the table's size: a width or height below 1 gives
// null. The caller releases the image with cairo_surface_destroy.
cairo_surface_t* drawClipArtCairo(const std::string& role, int w, int h, float margin) {
  const std::string file = pickedFile(role);
  if (file.empty()) return nullptr;
  ClipArt art(file);
  return renderClipArtCairo(art, w, h, margin);
}

// Draws src centred on (cx, cy), scaled by sx and sy, and leaves it unchanged and still owned by
// the caller. Pixels are read as four bytes with alpha last, so src has to be in the RGBA layout
// that newSurface makes. With either surface null nothing happens.
void blitScaled(SDL_Surface* src, SDL_Surface* dst, float cx, float cy, float sx, float sy) {
  if (!src || !dst) return;
  // At least one pixel remains, however small the scale.
  const int w = std::max(1, static_cast<int>(std::lround(src->w * sx)));
  const int h = std::max(1, static_cast<int>(std::lround(src->h * sy)));
  SDL_Surface* scaled = newSurface(w, h, {0, 0, 0, 0});
  if (!scaled) return;
  // Bilinear sampling by hand: SDL's scaled blit is nearest-neighbour.
  SDL_LockSurface(src);
  SDL_LockSurface(scaled);
  const auto* in = static_cast<const uint8_t*>(src->pixels);
  auto* out = static_cast<uint8_t*>(scaled->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Maps the centre of each target pixel back to the source. At double size, x = 3 gives 3.5 /
      // 2 - 0.5 = 1.25, so column 1 counts for three quarters and column 2 for one quarter. x = 0
      // gives -0.25, which the clamp moves onto the first column.
      const float fx = std::clamp((x + 0.5f) / sx - 0.5f, 0.0f, src->w - 1.0f);
      const float fy = std::clamp((y + 0.5f) / sy - 0.5f, 0.0f, src->h - 1.0f);
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      // On the last column or row the neighbour is the pixel itself, so nothing is read past the
      // end.
      const int x1 = std::min(x0 + 1, src->w - 1), y1 = std::min(y0 + 1, src->h - 1);
      const float tx = fx - x0, ty = fy - y0;
      float acc[4] = {0, 0, 0, 0};
      const std::pair<int, int> at[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
      const float wt[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      float alpha = 0;
      for (int k = 0; k < 4; ++k) {
        const uint8_t* p = in + at[k].second * src->pitch + at[k].first * 4;
        // Colours count by their alpha as well as by distance, or the black of clear pixels would
        // darken the edges. Halfway between opaque red and a clear pixel, alpha is 127.5 and the
        // red sum is 255 * 127.5; dividing by alpha below gives full red at half strength.
        const float a = p[3] * wt[k];
        alpha += a;
        for (int c = 0; c < 3; ++c) acc[c] += p[c] * a;
      }
      // Where all four source pixels are clear the sum has no alpha to divide by, and the colour
      // is set to 0.
      uint8_t* q = out + y * scaled->pitch + x * 4;
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<uint8_t>(alpha > 0 ? std::clamp(acc[c] / alpha, 0.0f, 255.0f) : 0);
      q[3] = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
    }
  // SDL does not allow a blit while a surface is locked, so both are unlocked first.
  SDL_UnlockSurface(scaled);
  SDL_UnlockSurface(src);
  // Blending lets the target show through clear and soft parts; a plain copy would overwrite it
  // with them.
  SDL_SetSurfaceBlendMode(scaled, SDL_BLENDMODE_BLEND);
  // The centre becomes a top left corner: a house 180 wide centred on 95 starts at 5. SDL clips
  // whatever reaches past the target's edges.
  SDL_Rect to{static_cast<int>(std::lround(cx - w / 2.0f)), static_cast<int>(std::lround(cy - h / 2.0f)), w,
              h};
  SDL_BlitSurface(scaled, nullptr, dst, &to);
  SDL_FreeSurface(scaled);
}

}  // namespace demo
