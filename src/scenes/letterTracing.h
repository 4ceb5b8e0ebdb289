#pragma once
// Letter tracing: "scenes.letterTracing" lets the child trace the letter or
// digit of a category twice before the pet snack game; the developer scenes
// "scenes.letterTracingDemo" (every key of a pool in turn) and
// "scenes.letterTracingMaker" (records strokes and writes a stroke file).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/TraceLetter.h"
#include "engine/Scenes.h"

// Hands every touch of the screen to the current letter while it runs; the
// letter is read from `letter` on each touch, as the scenes replace it, so
// that pointer must outlive the route. Starts only while a letter is there.
class LetterTouchRoute {
 public:
  ~LetterTouchRoute() { stop(); }
  void start(eng::LifeToken owner, TraceLetter* const& letter, std::function<void()> onComplete);
  void stop();
  bool running() const { return id_ != 0; }

 private:
  int id_ = 0;
};

class LetterTracingScene : public eng::Scene {
 public:
  LetterTracingScene();
  ~LetterTracingScene() override;
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  TraceLetter* letter() const;
  const std::string& key() const;
  int tracingsLeft() const;
  bool lastTracing() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class LetterTracingDemoScene : public eng::Scene {
 public:
  LetterTracingDemoScene();
  ~LetterTracingDemoScene() override;
  void create(eng::Group& view) override;
  void destroy() override;

  // The keys of a pool: "numbers", "letters" or "lettersUp".
  static std::vector<std::string> poolKeys(const std::string& pool);
  TraceLetter* letter() const;
  int index() const;  // from 1

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class LetterTracingMakerScene : public eng::Scene {
 public:
  LetterTracingMakerScene();
  ~LetterTracingMakerScene() override;
  void create(eng::Group& view) override;
  void destroy() override;

  const std::vector<TraceLetter::Stroke>& strokes() const;
  // Writes the strokes to "assets/" + key + "-e.json" of the documents
  // folder and replays the last one; false when there is nothing to write.
  bool save();
  // The touch handler of the cover art (content coordinates).
  void record(const eng::TouchEvent& e);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<eng::Scene> makeLetterTracingScene();
std::unique_ptr<eng::Scene> makeLetterTracingDemoScene();
std::unique_ptr<eng::Scene> makeLetterTracingMakerScene();
