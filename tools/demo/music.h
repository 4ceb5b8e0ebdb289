#pragma once
// The demo's music and sound effects, encoded to real MP3 with lame. Music is
// a short composed loop (a lead tune over chords, a bass line and, for the
// lively pieces, soft drums) in the form A A' B A, so a minute of it does not
// grate; effects are the tones they always were.
#include <string>
#include <vector>

#include "DemoContent.h"

namespace demo {

// What a piece sounds like. The tune itself is drawn from `seed`.
struct MusicStyle {
  int rootMidi = 60;  // the key's tonic (60 is middle C)
  double bpm = 116;
  enum class Lead { Marimba, Flute, Pluck } lead = Lead::Marimba;
  bool drums = true;
  bool minor = false;
  unsigned seed = 1;
};

// The piece's samples: mono, 44.1 kHz, in -1..1, a whole number of bars long.
std::vector<float> composeMusic(const MusicStyle& style);

// A piece of music at `path` (".mp3"): with real media queued for lame;
// otherwise a short WAV chord, so test fixtures stay fast.
bool writeMusic(const std::string& path, const MusicStyle& style);

// A sound effect of tones at `path`: MP3 with real media, a WAV otherwise.
bool writeTonesMp3(const std::string& path, const std::vector<Note>& notes);

// The styles of the pieces the games play, one a file.
struct MusicPiece {
  const char* file;  // under assets/audio/
  MusicStyle style;
};
const std::vector<MusicPiece>& musicPieces();

// The piece of musicPieces() named `file`, into the resource folder.
bool writeMusicPiece(const std::string& res, const std::string& file);

}  // namespace demo
