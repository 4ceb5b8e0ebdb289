/*
 * Plays animations cut from sprite sheets, stepping in the engine's Sprites phase by elapsed time.
 * The playing order of a sequence is unrolled into pass_; update walks passPos_ along it, index_
 * holds the position shown, and sheetFrame turns that into a frame of the sheet. Calls that change
 * playback raise generation_, which is how update notices that a listener stepped in. Sheets,
 * positions and frames count from 1 and the vectors from 0, hence the subtractions.
 */
#include "engine/Sprite.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/ImageCache.h"
#include "engine/Render.h"

namespace eng {

std::unique_ptr<Sprite> Sprite::load(const std::vector<std::string>& absolutePaths,
                                     const std::vector<SheetLayout>& layouts,
                                     std::vector<SpriteSequence> sequences) {
  return std::make_unique<Sprite>(makeSheets(absolutePaths, layouts), std::move(sequences));
}

std::vector<Sprite::Sheet> Sprite::makeSheets(const std::vector<std::string>& absolutePaths,
                                              const std::vector<SheetLayout>& layouts) {
  std::vector<Sheet> sheets;
  for (size_t i = 0; i < absolutePaths.size(); ++i) {
    Sheet s;
    s.path = absolutePaths[i];
    // With fewer layouts than paths the last one serves the rest, so a single layout can describe
    // every sheet.
    s.layout = i < layouts.size() ? layouts[i] : (layouts.empty() ? SheetLayout{} : layouts.back());
    // Only whole frames count as columns: a sheet 1000 wide with frames of 96 has 10, and 40
    // pixels stay unused. The minimum of 1 keeps draw from dividing by 0 when a frame is wider
    // than its sheet.
    int w = 0, h = 0;
    if (!imageHeaderSize(s.path, w, h))
      std::fprintf(stderr, "[sprite] cannot read sheet \"%s\"\n", s.path.c_str());
    else if (s.layout.width > 0)
      s.columns = std::max(1, w / s.layout.width);
    sheets.push_back(std::move(s));
  }
  return sheets;
}

Sprite::Sprite(std::vector<Sheet> sheets, std::vector<SpriteSequence> sequences)
    : sheets_(std::move(sheets)), sequences_(std::move(sequences)) {
  // From here on there is at least one sheet and one sequence, with sheet numbers in range, so the
  // other methods index both vectors without a check.
  if (sheets_.empty()) sheets_.push_back(Sheet{});
  if (sequences_.empty()) {
    SpriteSequence all;
    all.name = "default";
    all.count = std::max(1, sheets_[0].layout.numFrames);
    sequences_.push_back(all);
  }
  for (auto& q : sequences_) {
    if (q.sheet < 1 || q.sheet > static_cast<int>(sheets_.size())) q.sheet = 1;
    if (q.frames.empty() && q.count < 1) q.count = 1;
  }
  const SheetLayout& l = sheets_[sequences_[0].sheet - 1].layout;
  w_ = static_cast<float>(l.width);
  h_ = static_cast<float>(l.height);
  buildPass();
  hook();
}

Sprite::~Sprite() { unhook(); }

void Sprite::hook() {
  if (hookId_) return;
  // The hook captures `this`, so the token is what stops an update after the sprite's life has
  // ended.
  const LifeToken alive = token();
  hookId_ = Engine::current().addPhaseHook(FramePhase::Sprites, [this, alive] {
    if (!alive.expired()) update(Engine::current().nowUs());
  });
}

void Sprite::unhook() {
  if (hookId_) Engine::current().removePhaseHook(hookId_);
  hookId_ = 0;
}

void Sprite::onRemoved() {
  unhook();
  listeners_.clear();
  DisplayObject::onRemoved();
}

const std::string& Sprite::sequence() const { return sequences_[seq_].name; }
const SpriteSequence* Sprite::currentSequence() const { return &sequences_[seq_]; }
int Sprite::numFrames() const { return sequences_[seq_].length(); }
int Sprite::sheetIndex() const { return sequences_[seq_].sheet; }
int Sprite::sheetFrame() const { return sequences_[seq_].frameAt(index_); }

// Four frames give 1 2 3 4, or with Bounce 1 2 3 4 3 2: neither end is repeated, because the next
// pass opens with 1. The restart covers position, finished passes and leftover time, but not
// playing_.
void Sprite::buildPass() {
  const int n = numFrames();
  pass_.clear();
  for (int i = 1; i <= n; ++i) pass_.push_back(i);
  if (sequences_[seq_].loopDirection == SpriteSequence::Direction::Bounce)
    for (int i = n - 1; i >= 2; --i) pass_.push_back(i);
  passPos_ = 0;
  passesDone_ = 0;
  ended_ = false;
  index_ = 1;
  carryUs_ = 0;
}

// The time is in milliseconds for one run through the frames: 800 over 8 frames gives 100000
// microseconds each. A Bounce pass therefore lasts longer than `time`, as its way back is extra.
// At least 1 is returned, so that each step in update uses up time.
int64_t Sprite::frameUs() const {
  const SpriteSequence& q = sequences_[seq_];
  if (!(q.time > 0)) return Engine::frameUs;
  return std::max<int64_t>(1, static_cast<int64_t>(q.time * 1000.0 / q.length() + 0.5));
}

// The first sequence of that name wins, and an unknown name changes nothing. After a switch the
// sprite stands on position 1 and needs play() to run.
bool Sprite::setSequence(const std::string& name) {
  for (size_t i = 0; i < sequences_.size(); ++i) {
    if (sequences_[i].name != name) continue;
    const SheetLayout& before = sheets_[sequences_[seq_].sheet - 1].layout;
    seq_ = static_cast<int>(i);
    const SheetLayout& after = sheets_[sequences_[seq_].sheet - 1].layout;
    // A sheet of another frame size keeps the stretch the sprite had.
    if (before.width > 0 && before.height > 0 && (after.width != before.width || after.height != before.height)) {
      // Shown 100 wide from frames of 50, the sprite becomes 160 wide with frames of 80.
      w_ = w_ / before.width * after.width;
      h_ = h_ / before.height * after.height;
    }
    playing_ = false;
    ++generation_;
    buildPass();
    return true;
  }
  std::fprintf(stderr, "[sprite] no sequence named \"%s\"\n", name.c_str());
  return false;
}

// Finished passes still count and playing goes on if it was on. Under Bounce a position is found
// on the way out, not on the way back. Clearing the leftover and restarting the clock gives the
// chosen frame its full time.
void Sprite::setFrame(int index) {
  index = std::clamp(index, 1, numFrames());
  index_ = index;
  // The pass goes on from the first place that shows this position.
  for (size_t i = 0; i < pass_.size(); ++i)
    if (pass_[i] == index) {
      passPos_ = i;
      break;
    }
  ended_ = false;
  carryUs_ = 0;
  ++generation_;
  lastUs_ = Engine::current().nowUs();
}

void Sprite::play() {
  // After an end play starts over; after a pause it goes on from where it stood, without a new
  // "began".
  if (ended_) buildPass();
  const bool fromStart = passPos_ == 0 && passesDone_ == 0;
  playing_ = true;
  ++generation_;
  // Without this the time spent paused would be played back as a burst of frames.
  lastUs_ = Engine::current().nowUs();
  if (fromStart) emit("began");
}

void Sprite::pause() {
  playing_ = false;
  ++generation_;
}

int Sprite::addSpriteListener(std::function<void(const SpriteEvent&)> fn) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void Sprite::removeSpriteListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Sprite::emit(const char* phase) {
  SpriteEvent e{phase, this};
  const LifeToken alive = token();
  // Works on a copy, since a listener may add or remove listeners while running. One removed
  // during the event is still called for it, and one added waits for the next.
  auto listeners = listeners_;
  for (auto& [id, fn] : listeners) {
    if (alive.expired()) return;
    Engine::current().safeCall("sprite listener", [&] { fn(e); });
  }
}

void Sprite::update(int64_t nowUs) {
  if (!playing_) {
    // Keeps the clock current while idle, so that no idle time builds up.
    lastUs_ = nowUs;
    return;
  }
  Engine::current().stayAwake();
  int64_t elapsed = carryUs_ + static_cast<int64_t>((nowUs - lastUs_) * static_cast<double>(timeScale));
  lastUs_ = nowUs;
  const LifeToken alive = token();
  // A late frame catches up step by step with an event for each: 35 ms at 10 ms a step makes three
  // steps and carries 5 ms over.
  while (playing_) {
    const int64_t step = frameUs();
    if (elapsed < step) break;
    elapsed -= step;
    const uint64_t gen = generation_;
    const SpriteSequence& q = sequences_[seq_];
    ++passPos_;
    if (passPos_ < pass_.size()) {
      // True just at the turn. In 1 2 3 4 3 2 the step from 4 to 3 follows a rise and is a
      // "bounce"; from 3 to 2 follows a fall and is a "next".
      const bool reversing = pass_[passPos_] < pass_[passPos_ - 1] &&
                             (passPos_ < 2 || pass_[passPos_ - 1] > pass_[passPos_ - 2]);
      index_ = pass_[passPos_];
      emit(reversing ? "bounce" : "next");
    } else {
      ++passesDone_;
      // A loopCount of 0 or less never ends.
      if (q.loopCount > 0 && passesDone_ >= q.loopCount) {
        playing_ = false;
        ended_ = true;
        if (q.loopDirection == SpriteSequence::Direction::Bounce) index_ = 1;  // back where it began
        // Brought back from one past the end to a valid place. All state is set before the event,
        // and nothing is touched after it, since a listener may restart or remove the sprite.
        passPos_ = pass_.size() - 1;
        carryUs_ = 0;
        emit("ended");
        return;
      }
      passPos_ = 0;
      index_ = pass_[0];
      emit("loop");
    }
    // Has to come before the generation test, which reads a member. Both returns skip the write to
    // carryUs_, so what a listener set there stands.
    if (alive.expired()) return;
    if (gen != generation_) return;  // a listener switched, restarted or paused
  }
  carryUs_ = elapsed;
}

void Sprite::drawState(DrawState& s) const {
  s.add(sequences_[seq_].sheet);
  // The sheet's frame is added, not index_, so positions that show the same frame add the same
  // value.
  s.add(sheetFrame());
  s.add(w_);
  s.add(h_);
  s.add(tint);
  s.add(grayscale);
}

void Sprite::draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const {
  float a = parentAlpha * alpha;
  // Written with comparisons so that a NaN alpha becomes 0 and nothing is drawn.
  a = a > 0 ? (a < 1 ? a : 1) : 0;
  if (!isVisible || a <= 0) return;
  const SpriteSequence& q = sequences_[seq_];
  const Sheet& s = sheets_[q.sheet - 1];
  if (s.path.empty() || s.layout.width <= 0 || s.layout.height <= 0) return;
  const int f = sheetFrame() - 1;
  // A numFrames of 0 sets no upper limit.
  if (f < 0 || (s.layout.numFrames > 0 && f >= s.layout.numFrames)) return;
  // Frames run left to right, then down: frame 7 has f = 6, which with 4 columns of 32 x 32 is
  // column 2, row 1, at pixel (64, 32).
  DrawContext::PixelRect src{(f % s.columns) * s.layout.width, (f / s.columns) * s.layout.height, s.layout.width,
                             s.layout.height};
  ctx.drawPicture(*this, s.path, src, grayscale, toContent, localBounds(), tint, a);
}

}  // namespace eng
