#pragma once
// The display tree: groups own their children; every object has a transform,
// an anchor, an alpha that multiplies down the tree and touch/tap listeners.
#include <functional>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Events.h"
#include "engine/Geometry.h"
#include "engine/Lifetime.h"
#include "engine/Timers.h"

namespace eng {

class DrawContext;
class Group;

// Change tracking. The engine's own code that changes what is drawn beyond an
// object's plain fields (children added, removed or reordered, particles,
// textures released, the screen resized) calls markDirty; the plain fields,
// which scenes set directly, are compared each frame with what was last
// drawn (DrawState). A frame with neither draws nothing.
void markDirty();
uint64_t dirtyCount();

// What a frame would draw, as bytes to compare with the last drawn frame.
class DrawState {
 public:
  void clear() { bytes_.clear(); }
  template <class T>
  void add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    std::memcpy(bytes_.data() + at, &v, sizeof(T));
  }
  void add(const std::string& s) {
    add(s.size());
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  bool operator==(const DrawState&) const = default;
  size_t size() const { return bytes_.size(); }
  uint64_t hash() const {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
  }

 private:
  std::vector<unsigned char> bytes_;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
  static Color rgb255(int r, int g, int b, int a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  bool operator==(const Color&) const = default;
};

enum class Wrap { Clamp, Repeat, MirroredRepeat };

// How a shape's inside is painted.
struct Fill {
  enum class Kind { None, Solid, Gradient, Image };
  Kind kind = Kind::Solid;
  Color color{1, 1, 1, 1};
  Color color2{1, 1, 1, 1};  // the bottom colour of a vertical gradient
  std::string imagePath;     // absolute path of an image fill
  Wrap wrapX = Wrap::Clamp, wrapY = Wrap::Clamp;
  // One copy of the image covers scaleX of the object's width and scaleY of
  // its height; offsets shift the image by that many copies.
  float scaleX = 1, scaleY = 1;
  float offsetX = 0, offsetY = 0;

  static Fill none() { Fill f; f.kind = Kind::None; return f; }
  static Fill solid(Color c) { Fill f; f.color = c; return f; }
  static Fill gradient(Color top, Color bottom) {
    Fill f; f.kind = Kind::Gradient; f.color = top; f.color2 = bottom; return f;
  }
  static Fill image(std::string path, Wrap wx = Wrap::Clamp, Wrap wy = Wrap::Clamp) {
    Fill f; f.kind = Kind::Image; f.imagePath = std::move(path); f.wrapX = wx; f.wrapY = wy; return f;
  }
};

// Animatable properties, read and written by transitions.
enum class Prop {
  X, Y, XScale, YScale, Alpha, Rotation, Width, Height,
  FillOffsetX, FillOffsetY, FillScaleX, FillScaleY,
  MaskX, MaskY, MaskScaleX, MaskScaleY,
};

class DisplayObject : public TimerOwner {
 public:
  using TouchListener = std::function<bool(TouchEvent&)>;
  using TapListener = std::function<bool(TapEvent&)>;

  DisplayObject() = default;
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  float x = 0, y = 0;
  float anchorX = 0.5f, anchorY = 0.5f;  // ignored by groups
  float xScale = 1, yScale = 1;          // negative mirrors; 0 is legal
  float rotation = 0;                    // degrees, clockwise on screen
  float alpha = 1;
  bool isVisible = true;
  bool isHitTestable = false;  // receives touches while invisible
  std::string name;            // for tests and diagnostics

  // An image mask (absolute path of a picture; empty: none). Its brightness
  // is the object's visibility; outside the mask nothing shows. The mask is
  // centred on the object's box, moved by maskX/maskY and scaled by
  // maskScaleX/maskScaleY in the object's own units. Images and sprites
  // honour it; other objects draw unmasked.
  std::string maskPath;
  float maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1;
  void setMask(std::string absolutePath) { maskPath = std::move(absolutePath); }
  // Renderer-owned cache (the masked picture); released with the object.
  mutable std::shared_ptr<void> maskCache;

  // Unscaled size. Setting it stretches images and resizes shapes.
  virtual float width() const { return 0; }
  virtual float height() const { return 0; }
  virtual void setWidth(float) {}
  virtual void setHeight(float) {}

  void setScale(float s) { xScale = yScale = s; }
  void setPosition(float px, float py) { x = px; y = py; }

  virtual float getProp(Prop p) const;
  virtual void setProp(Prop p, float v);

  Group* parent() const { return parent_; }
  // Takes the object out of the tree: its transitions, timers, listeners
  // and touch focus end at once; memory is freed after the frame.
  void removeSelf();
  bool isRemoved() const { return !life_.alive(); }
  LifeToken token() const override { return life_.token(); }
  void toFront();
  void toBack();

  // Geometry. Local coordinates are the object's own, before its transform.
  Affine localTransform() const;    // own coordinates to the parent's
  Affine contentTransform() const;  // own coordinates to content coordinates
  Vec2 localToContent(float lx, float ly) const;
  // Returns false (and leaves out untouched) when the transform cannot be inverted.
  bool contentToLocal(float cx, float cy, Vec2& out) const;
  virtual Bounds localBounds() const;  // the geometry in own coordinates
  // What drawing may touch, in own coordinates (a stroke reaches beyond the geometry).
  virtual Bounds drawnBounds() const { return localBounds(); }
  Bounds contentBounds() const;
  float effectiveAlpha() const;  // own alpha times every ancestor's

  int addTouchListener(TouchListener fn);
  int addTapListener(TapListener fn);
  void removeListener(int id);
  bool hasTouchListeners() const;
  bool hasTapListeners() const;
  // Calls the listeners in the order added; true when one consumed the event.
  bool dispatch(TouchEvent& e);
  bool dispatch(TapEvent& e);
  bool dispatchTouch(TouchEvent& e) { return dispatch(e); }
  bool dispatchTap(TapEvent& e) { return dispatch(e); }

  // Whether a point in own coordinates lies on the object.
  virtual bool hitTestLocal(Vec2 p) const;
  // Draws the object; `toContent` maps own coordinates to content units and
  // `parentAlpha` is the product of the ancestors' alpha.
  virtual void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const;

  // Appends what the object draws: its transform and alpha, and, when it is
  // drawn at all, its own state (drawState) and its children's.
  void recordDrawState(DrawState& s) const;

  DisplayObject* findByName(const std::string& n);
  virtual bool isGroup() const { return false; }
  // Keys offered first to the object with the keyboard focus (a text field
  // takes its editing keys the way an on-screen keyboard would); true consumes.
  virtual bool keyboardKey(const KeyEvent&) { return false; }
  // A mouse wheel over the object, in notches (dy > 0: away from the user,
  // dx > 0: to the right); true when the object scrolled by it.
  virtual bool wheel(float dx, float dy) {
    (void)dx;
    (void)dy;
    return false;
  }
  // Whether the object scrolls what it holds by the wheel (a scroll view).
  virtual bool scrollsByWheel() const { return false; }

 protected:
  friend class Group;
  friend class DrawList;
  // Called when the object leaves the tree for good.
  virtual void onRemoved();
  // The drawn state of a kind of object beyond the common fields. A kind
  // whose draw reads more than that (its own fields, pixels it renders)
  // appends it here, or calls markDirty when it changes: otherwise a change
  // shows only with the next other change.
  virtual void drawState(DrawState&) const {}

 private:
  struct Listener {
    int id;
    TouchListener touch;
    TapListener tap;
  };
  template <class Event, class Pick>
  bool dispatchTo(Event& e, Pick pick, const char* where);
  Group* parent_ = nullptr;
  Lifetime life_;
  std::vector<Listener> listeners_;
};

class Group : public DisplayObject {
 public:
  Group() = default;
  ~Group() override;

  int numChildren() const { return static_cast<int>(children_.size()); }
  DisplayObject* child(int i) const { return children_.at(i).get(); }
  int indexOf(const DisplayObject* o) const;

  // Inserts at `index` (0-based; -1 or past the end appends on top).
  template <class T>
  T* insert(std::unique_ptr<T> obj, int index = -1) {
    T* raw = obj.get();
    insertOwned(std::unique_ptr<DisplayObject>(std::move(obj)), index);
    return raw;
  }
  // Moves an object that already sits in the tree (or is this group's) here.
  void insert(DisplayObject* existing, int index = -1);
  template <class T, class... A>
  T* add(A&&... args) {
    return insert(std::make_unique<T>(std::forward<A>(args)...));
  }
  void toFront(DisplayObject* o);
  void toBack(DisplayObject* o);
  using DisplayObject::toBack;
  using DisplayObject::toFront;
  // Removes and frees (after the frame) every child.
  void removeAll();

  float width() const override { return localBounds().width(); }
  float height() const override { return localBounds().height(); }
  Bounds localBounds() const override;
  bool hitTestLocal(Vec2) const override { return false; }
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;
  bool isGroup() const override { return true; }

  // When set, children show and take touches only inside `clipBox` (the
  // group's own coordinates): the frame of a scroll view.
  bool clipsChildren = false;
  Bounds clipBox;

  const std::vector<std::unique_ptr<DisplayObject>>& children() const { return children_; }

 protected:
  void onRemoved() override;
  void drawState(DrawState& s) const override;

 private:
  friend class DisplayObject;
  void insertOwned(std::unique_ptr<DisplayObject> obj, int index);
  std::unique_ptr<DisplayObject> detach(DisplayObject* o);
  std::vector<std::unique_ptr<DisplayObject>> children_;
};

// A filled, optionally stroked shape.
class Shape : public DisplayObject {
 public:
  Fill fill;
  Color strokeColor{0, 0, 0, 1};
  float strokeWidth = 0;
  void setFillColor(Color c) { fill = Fill::solid(c); }
  float getProp(Prop p) const override;
  void setProp(Prop p, float v) override;
  Bounds drawnBounds() const override;

 protected:
  void drawState(DrawState& s) const override;
};

class Rect : public Shape {
 public:
  Rect(float w, float h) : w_(w), h_(h) {}
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setWidth(float w) override { w_ = w; }
  void setHeight(float h) override { h_ = h; }
  Bounds localBounds() const override;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

 protected:
  void drawState(DrawState& s) const override;

 private:
  float w_, h_;
};

class RoundedRect : public Rect {
 public:
  RoundedRect(float w, float h, float radius) : Rect(w, h), cornerRadius(radius) {}
  float cornerRadius;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

 protected:
  void drawState(DrawState& s) const override;
};

class Circle : public Shape {
 public:
  explicit Circle(float r) : radius(r) {}
  float radius;
  float width() const override { return radius * 2; }
  float height() const override { return radius * 2; }
  void setWidth(float w) override { radius = w / 2; }
  void setHeight(float h) override { radius = h / 2; }
  Bounds localBounds() const override;
  bool hitTestLocal(Vec2 p) const override;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

 protected:
  void drawState(DrawState& s) const override;
};

// A picture from a file. Its size starts as the picture's natural size.
class Image : public DisplayObject {
 public:
  // Returns nothing (and says why on the console) when the file cannot be read.
  static std::unique_ptr<Image> load(const std::string& absolutePath);
  Image(std::string path, float naturalW, float naturalH);

  const std::string& path() const { return path_; }
  float naturalWidth() const { return natW_; }
  float naturalHeight() const { return natH_; }
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setWidth(float w) override { w_ = w; }
  void setHeight(float h) override { h_ = h; }
  Color tint{1, 1, 1, 1};
  bool grayscale = false;  // the grayscale filter
  void setFillColor(Color c) { tint = c; }
  // Set by the renderer once it has read the picture: 1 when it has no
  // transparent pixel (what it covers need not be drawn), 0 when it has.
  mutable int8_t pictureOpaque = -1;
  Bounds localBounds() const override;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

 protected:
  void drawState(DrawState& s) const override;

 private:
  std::string path_;
  float natW_, natH_, w_, h_;
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  std::string font;  // absolute path of a font file
  float fontSize = 24;
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Left;
  float wrapWidth = 0;  // 0: one line per line break, no wrapping
};

// A text whose size is its measured size, re-measured when it changes.
class Text : public DisplayObject {
 public:
  Text(std::string text, TextStyle style);
  ~Text() override;

  const std::string& text() const { return text_; }
  void setText(std::string t);
  const TextStyle& style() const { return style_; }
  float fontSize() const { return style_.fontSize; }
  void setFontSize(float s);
  void setFillColor(Color c);
  void setAlign(TextAlign a);
  void setWrapWidth(float w);
  void setFont(std::string font);

  float width() const override;
  float height() const override;
  Bounds localBounds() const override;
  void draw(DrawContext& ctx, const Affine& toContent, float parentAlpha) const override;

  // Changes on every change (unique across texts), so a renderer can tell
  // when its cache is stale.
  uint64_t revision() const { return revision_; }
  // Renderer-owned cache (the rasterised text); released with the object.
  mutable std::shared_ptr<void> renderCache;

 protected:
  void drawState(DrawState& s) const override;

 private:
  void changed();
  void measure() const;
  std::string text_;
  TextStyle style_;
  uint64_t revision_;
  mutable uint64_t measuredRevision_ = 0;
  mutable float mw_ = 0, mh_ = 0;
};

}  // namespace eng
