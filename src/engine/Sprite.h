#pragma once
// Frame animation from sprite sheets: one or more sheets of equal frames
// (numbered from 1, left to right and top to bottom), named sequences over
// them, and events at every frame change, pass and end. Frames advance in
// the sprite phase of the frame, after the physics step.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Display.h"

namespace eng {

struct SheetLayout {
  int width = 0, height = 0;  // one frame, in pixels
  int numFrames = 0;
};

struct SpriteSequence {
  enum class Direction { Forward, Bounce };
  std::string name;
  int start = 1, count = 1;  // used when `frames` is empty
  std::vector<int> frames;   // 1-based frame numbers in play order
  double time = 0;           // ms for one pass (0: one frame a frame)
  int loopCount = 0;         // 0: endless
  Direction loopDirection = Direction::Forward;
  int sheet = 1;  // 1-based sheet index; frame numbers count within it

  // `count` frames from `start`, one pass in `ms`, played `loops` times (0: endless).
  static SpriteSequence run(std::string name, int start, int count, double ms, int loops = 0) {
    SpriteSequence s;
    s.name = std::move(name);
    s.start = start;
    s.count = count;
    s.time = ms;
    s.loopCount = loops;
    return s;
  }
  // The frames listed, in that order.
  static SpriteSequence listed(std::string name, std::vector<int> frames, double ms, int loops = 0) {
    SpriteSequence s = run(std::move(name), 1, 1, ms, loops);
    s.frames = std::move(frames);
    return s;
  }
  // Frames first..last and back down to first, for a loop that swings.
  static std::vector<int> thereAndBack(int first, int last) {
    std::vector<int> f;
    for (int i = first; i <= last; ++i) f.push_back(i);
    for (int i = last - 1; i >= first; --i) f.push_back(i);
    return f;
  }
  SpriteSequence onSheet(int n) && {
    sheet = n;
    return std::move(*this);
  }
  SpriteSequence bouncing(bool on = true) && {
    if (on) loopDirection = Direction::Bounce;
    return std::move(*this);
  }

  int length() const { return frames.empty() ? count : static_cast<int>(frames.size()); }
  // The sheet frame of the 1-based position in the sequence.
  int frameAt(int index) const { return frames.empty() ? start + index - 1 : frames.at(index - 1); }
};

struct SpriteEvent {
  // "began", "next", "bounce", "loop", "ended".
  std::string phase;
  class Sprite* target = nullptr;
};

class Sprite : public DisplayObject {
 public:
  struct Sheet {
    std::string path;  // absolute
    SheetLayout layout;
    int columns = 1;  // frames in a row of the sheet picture
  };
  // Sheets whose pictures cannot be read are reported on the console; their
  // frames draw nothing. An empty sequence list gets one sequence of all the
  // first sheet's frames.
  static std::vector<Sheet> makeSheets(const std::vector<std::string>& absolutePaths,
                                       const std::vector<SheetLayout>& layouts);
  static std::unique_ptr<Sprite> load(const std::vector<std::string>& absolutePaths,
                                      const std::vector<SheetLayout>& layouts,
                                      std::vector<SpriteSequence> sequences);
  Sprite(std::vector<Sheet> sheets, std::vector<SpriteSequence> sequences);
  ~Sprite() override;

  void play();
  void pause();
  // Switches to the sequence (first frame, not playing); an unknown name is
  // reported and changes nothing.
  bool setSequence(const std::string& name);
  // Shows the 1-based position of the current sequence (clamped); the time in
  // the frame starts again.
  void setFrame(int index);
  int frame() const { return index_; }  // position in the sequence, 1-based
  int sheetFrame() const;               // the frame number within its sheet
  int sheetIndex() const;               // 1-based
  const std::string& sequence() const;
  const SpriteSequence* currentSequence() const;
  bool isPlaying() const { return playing_; }
  int numFrames() const;  // of the current sequence
  float timeScale = 1;

  int addSpriteListener(std::function<void(const SpriteEvent&)> fn);
  void removeSpriteListener(int id);

  float width() const override { return w_; }
  float height() const override { return h_; }
  void setWidth(float w) override { w_ = w; }
  void setHeight(float h) override { h_ = h; }
  bool grayscale = false;
  Color tint{1, 1, 1, 1};
  void setFillColor(Color c) { tint = c; }
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

  // Sprite phase: moves playing frames on by the time since the last call.
  void update(int64_t nowUs);

 protected:
  void onRemoved() override;
  void drawState(DrawState& s) const override;

 private:
  void emit(const char* phase);
  // The play order of one pass (positions in the sequence).
  void buildPass();
  int64_t frameUs() const;
  void hook();
  void unhook();

  std::vector<Sheet> sheets_;
  std::vector<SpriteSequence> sequences_;
  int seq_ = 0;
  int index_ = 1;
  std::vector<int> pass_;  // positions, one pass
  size_t passPos_ = 0;
  int passesDone_ = 0;
  bool playing_ = false;
  bool ended_ = false;
  int64_t lastUs_ = 0;
  int64_t carryUs_ = 0;
  uint64_t generation_ = 0;  // changes when a listener restarts or switches
  float w_ = 0, h_ = 0;
  int hookId_ = 0;
  std::vector<std::pair<int, std::function<void(const SpriteEvent&)>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace eng
