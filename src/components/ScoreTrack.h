#pragma once
// The basic game's score tracks: 12 characters (the eight pets and the four
// hosts, shuffled anew for each track), one revealed per right answer.
// CharsScoreTrack sets them on a rainbow, CoinScoreTrack on coins in a zigzag.
#include <memory>
#include <string>
#include <vector>

#include "engine/Display.h"

class ParticleEffect;

class ScoreTrack : public eng::Group {
 public:
  ~ScoreTrack() override;
  static constexpr int characterCount = 12;
  struct Character {
    std::string id;
    eng::Group* group = nullptr;        // the character: star, sparkles and still
    eng::DisplayObject* star = nullptr;  // turning behind the still
    eng::DisplayObject* still = nullptr;
    eng::DisplayObject* emitter = nullptr;  // sparkles, started at the reveal
  };

  // Reveals character n (1..12): the star behind the one revealed before is
  // hidden, character n grows from 0.0001 to 1 in 200 ms and sparkles.
  void addAnswer(int n);
  const std::vector<Character>& characters() const { return chars_; }
  int revealed() const { return revealed_; }

 protected:
  ScoreTrack();
  // The still of the character, at its natural size (a plain disc when missing).
  eng::DisplayObject* addCharacter(const std::string& id, eng::Group& into);
  // The star a little larger than the still as it is shown.
  void fitStar(Character& c);
  std::vector<Character> chars_;
  std::vector<std::string> ids_;  // in track order

 private:
  std::unique_ptr<ParticleEffect> sparkles_;  // "lava_flow.json", shared by the 12 emitters
  int revealed_ = 0;
};

class CharsScoreTrack : public ScoreTrack {
 public:
  CharsScoreTrack();
};

class CoinScoreTrack : public ScoreTrack {
 public:
  CoinScoreTrack();
};
