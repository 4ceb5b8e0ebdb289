#pragma once
// "scenes.turvelCrunch": a one-minute tapping game on one question. Six
// cookies with right and wrong answers stand on a ring around a hungry
// Turvel; each lives a few seconds and comes back with a new value, and a
// tapped one flies into the Turvel's mouth.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"
#include "engine/Scenes.h"
#include "engine/Timers.h"
#include "engine/Transitions.h"

// One cookie. It owns its timers and transitions: they end with it, and
// `kill` ends its timers at once.
class TurvelCrunchCookie : public eng::Group {
 public:
  enum class State { Hidden, Standing, Dying, Flying };
  TurvelCrunchCookie(const std::string& value, bool isCorrect);
  ~TurvelCrunchCookie() override;

  void set(const std::string& value, bool isCorrect);
  // After `delayMs` it shrinks away in 500 ms, then `callback` runs.
  void die(std::function<void()> callback, double delayMs);
  // A new life of 3 to 5 s; at its end it dies after up to 1 s and `onDie` runs.
  void respawnAfterSomeTime();
  // Cancels its life and a pending death.
  void kill();

  std::string lastValue;
  bool isCorrect = false;
  std::function<void()> onDie;
  float px = 0, py = 0;  // home on the ring
  State state = State::Hidden;
  eng::Text* lbl = nullptr;
};

class TurvelCrunchScene : public eng::Scene {
 public:
  TurvelCrunchScene();
  ~TurvelCrunchScene() override;
  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  // The next value of the cookie; nothing once the game is finished.
  void respawnCookie(TurvelCrunchCookie& cookie, bool tapped);
  void gameOver();
  bool playing() const;
  int totalRight() const;
  int totalWrong() const;
  const std::vector<TurvelCrunchCookie*>& cookies() const;

  struct Entry {
    std::string value;
    bool isCorrect = false;
  };
  // Three right and three wrong values from the answer and distractor lists
  // (each filled up from its first piece after shuffling); a missing kind is
  // made up from the other. Nothing when there is no right value at all.
  static std::vector<Entry> makeEntries(const std::vector<std::string>& right,
                                        const std::vector<std::string>& wrong);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<eng::Scene> makeTurvelCrunchScene();
