#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>

#include "speech.h"

namespace demo {

namespace {

constexpr int rate = 44100;
constexpr double twoPi = 2 * std::numbers::pi;

double hzOf(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12); }

// A small deterministic random source, so a piece is the same on every run.
struct Dice {
  unsigned s;
  unsigned next() { return s = s * 1664525u + 1013904223u; }
  int below(int n) { return static_cast<int>((next() >> 8) % static_cast<unsigned>(n)); }
};

// Adds one note of an instrument into the mix.
enum class Instrument { Marimba, Flute, Pluck, Pad, Bass, Kick, Hat };

void addNote(std::vector<float>& mix, double startS, double lengthS, double midi, Instrument v, double gain,
             unsigned noiseSeed = 1) {
  const long from = std::lround(startS * rate);
  // Struck sounds ring on past their written length; held ones stop with a short release.
  const double ring = v == Instrument::Marimba ? 0.9 : v == Instrument::Pluck ? 0.6 : v == Instrument::Kick ? 0.25
                      : v == Instrument::Hat   ? 0.05
                                          : lengthS + 0.08;
  const long count = std::lround(ring * rate);
  const double hz = hzOf(midi);
  Dice noise{noiseSeed};
  double lowPassed = 0;
  for (long i = 0; i < count && from + i < static_cast<long>(mix.size()); ++i) {
    const double t = static_cast<double>(i) / rate;
    double s = 0;
    switch (v) {
      case Instrument::Marimba:
        s = (std::sin(twoPi * hz * t) + 0.25 * std::sin(twoPi * hz * 4 * t) * std::exp(-t * 30)) *
            std::exp(-t * 5.5) * std::min(1.0, t * 400);
        break;
      case Instrument::Pluck:
        s = (std::sin(twoPi * hz * t) + 0.5 * std::sin(twoPi * hz * 2 * t) + 0.2 * std::sin(twoPi * hz * 3 * t)) *
            std::exp(-t * 7) * std::min(1.0, t * 500) * 0.6;
        break;
      case Instrument::Flute: {
        const double vibrato = 1 + 0.004 * std::sin(twoPi * 5 * t) * std::min(1.0, t * 3);
        const double env = std::min({1.0, t * 18, (lengthS + 0.08 - t) * 12.5});
        s = (std::sin(twoPi * hz * vibrato * t) + 0.12 * std::sin(twoPi * hz * 2 * vibrato * t)) * env;
        break;
      }
      case Instrument::Pad: {
        const double env = std::min({1.0, t * 3, (lengthS + 0.08 - t) * 6});
        s = (std::sin(twoPi * hz * t) + std::sin(twoPi * hz * 1.003 * t) + 0.3 * std::sin(twoPi * hz * 2 * t)) *
            0.4 * std::max(0.0, env);
        break;
      }
      case Instrument::Bass:
        s = (std::sin(twoPi * hz * t) + 0.3 * std::sin(twoPi * hz * 2 * t)) *
            std::min({1.0, t * 200, (lengthS + 0.08 - t) * 12.5}) * std::exp(-t * 1.5);
        break;
      case Instrument::Kick: {
        const double f = 50 + 90 * std::exp(-t * 35);
        s = std::sin(twoPi * f * t) * std::exp(-t * 14);
        break;
      }
      case Instrument::Hat: {
        // Noise with its low end taken off: a soft tick, not a hiss.
        const double n = (noise.next() >> 8) / static_cast<double>(1u << 24) * 2 - 1;
        lowPassed += (n - lowPassed) * 0.3;
        s = (n - lowPassed) * std::exp(-t * 70);
        break;
      }
    }
    mix[static_cast<size_t>(from + i)] += static_cast<float>(s * gain);
  }
}

constexpr std::array<int, 7> majorSteps = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> minorSteps = {0, 2, 3, 5, 7, 8, 10};

}  // namespace

std::vector<float> composeMusic(const MusicStyle& st) {
  const auto& steps = st.minor ? minorSteps : majorSteps;
  // A scale degree (any integer) to a MIDI note in the key.
  auto note = [&](int degree, int octave = 0) {
    const int d = ((degree % 7) + 7) % 7, o = (degree - d) / 7;
    return st.rootMidi + steps[static_cast<size_t>(d)] + 12 * (o + octave);
  };
  // Chords by scale degree, four bars a phrase: A goes home, B wanders and
  // turns back toward it.
  const std::array<int, 4> phraseA = {0, 4, 5, 3}, phraseA2 = {0, 4, 3, 0}, phraseB = {3, 0, 1, 4};
  std::vector<int> chords;
  for (const auto* p : {&phraseA, &phraseA2, &phraseB, &phraseA2}) chords.insert(chords.end(), p->begin(), p->end());

  const double beat = 60.0 / st.bpm, bar = 4 * beat;
  std::vector<float> mix(static_cast<size_t>(std::lround(bar * static_cast<double>(chords.size()) * rate)), 0.f);
  Dice dice{st.seed * 7919u + 17u};

  // The melody of a phrase, eighth notes by scale degree (or a rest); chord
  // tones on the beats, steps between them.
  auto melody = [&](const std::array<int, 4>& phrase, bool cadence) {
    std::vector<std::optional<int>> line;
    int at = 9;  // the third above the tonic: degrees 3..13 span the lead's range
    for (size_t b = 0; b < phrase.size(); ++b) {
      const int root = phrase[b];
      for (int e = 0; e < 8; ++e) {
        const bool last = cadence && b + 1 == phrase.size();
        if (last && e >= 2) {
          line.push_back(e == 2 ? std::optional<int>(7) : std::nullopt);  // the tonic, held
          continue;
        }
        if (e % 2 == 0) {
          // The nearest chord tone to where the tune is, sometimes a leap.
          int best = at, bestDist = 99;
          for (int o = -1; o <= 1; ++o)
            for (int tone : {root, root + 2, root + 4}) {
              const int cand = tone + 7 * o + 7, dist = std::abs(cand - at) + (dice.below(4) == 0 ? 2 : 0);
              if (dist < bestDist && cand >= 3 && cand <= 13) best = cand, bestDist = dist;
            }
          at = best;
          line.push_back(at);
        } else if (dice.below(5) == 0) {
          line.push_back(std::nullopt);
        } else {
          at = std::clamp(at + (dice.below(2) ? 1 : -1), 3, 13);
          line.push_back(at);
        }
      }
    }
    return line;
  };
  const auto a = melody(phraseA, false), a2 = melody(phraseA2, true), b = melody(phraseB, false);
  std::vector<std::optional<int>> tune;
  for (const auto* m : {&a, &a2, &b, &a2}) tune.insert(tune.end(), m->begin(), m->end());

  const Instrument lead = st.lead == MusicStyle::Lead::Flute  ? Instrument::Flute
                     : st.lead == MusicStyle::Lead::Pluck ? Instrument::Pluck
                                                          : Instrument::Marimba;
  const double eighth = beat / 2;
  for (size_t i = 0; i < tune.size(); ++i) {
    if (!tune[i]) continue;
    // A held note lasts until the next one.
    size_t j = i + 1;
    while (j < tune.size() && !tune[j] && (j - i) < 4) ++j;
    addNote(mix, static_cast<double>(i) * eighth, static_cast<double>(j - i) * eighth * 0.95, note(*tune[i] - 7, 1),
            lead, 0.32);
  }
  for (size_t k = 0; k < chords.size(); ++k) {
    const double t0 = static_cast<double>(k) * bar;
    const int c = chords[k];
    for (int tone : {c, c + 2, c + 4}) addNote(mix, t0, bar * 0.97, note(tone), Instrument::Pad, 0.07);
    // Bass: root on one, fifth on three, a walk up into the next bar's chord at the phrase end.
    addNote(mix, t0, beat * 1.8, note(c, -2), Instrument::Bass, 0.3);
    addNote(mix, t0 + 2 * beat, beat * 1.8, note(c + 4, -2), Instrument::Bass, 0.26);
    if (st.drums) {
      for (int q = 0; q < 4; ++q) {
        if (q % 2 == 0) addNote(mix, t0 + q * beat, beat, 0, Instrument::Kick, 0.3);
        for (int h = 0; h < 2; ++h)
          addNote(mix, t0 + (q + h * 0.5) * beat, 0.05, 0, Instrument::Hat, h ? 0.05 : 0.09,
                  static_cast<unsigned>(k * 8 + static_cast<size_t>(q * 2 + h) + 1));
      }
    }
  }
  // Gentle limiting and a level that sits under speech; the ends fade a few
  // ms so the loop does not click.
  float peak = 0;
  for (float& s : mix) {
    s = static_cast<float>(std::tanh(s * 1.2));
    peak = std::max(peak, std::abs(s));
  }
  const float gain = peak > 0 ? 0.7f / peak : 1.f;
  const size_t fade = rate / 100;
  for (size_t i = 0; i < mix.size(); ++i) {
    float g = gain;
    if (i < fade) g *= static_cast<float>(i) / fade;
    if (mix.size() - i < fade) g *= static_cast<float>(mix.size() - i) / fade;
    mix[i] *= g;
  }
  return mix;
}

// `writeWavFile` makes a WAV next to the target; it goes once lame has made
// the MP3 from it.
static bool encodeMp3(const std::string& path, const std::function<bool(const std::string&)>& writeWavFile) {
  const std::string wav = path + ".sound.wav";
  const bool ok = writeWavFile(wav) && runProgram({"lame", "--quiet", "-V", "5", wav, path});
  std::error_code ec;
  std::filesystem::remove(wav, ec);
  if (!ok) std::fprintf(stderr, "could not write the sound %s\n", path.c_str());
  return ok;
}

// Queues a job that makes the file at `path`, once: two writers of one file
// (the room and the reward set share their bell) never run at the same time.
static void queueOnce(const std::string& path, std::function<bool()> job) {
  MediaQueue& q = media();
  std::lock_guard l(q.lock);
  if (q.paths.insert(path).second) q.jobs.push_back(std::move(job));
}

bool writeMusic(const std::string& path, const MusicStyle& style) {
  // Fixtures get a short chord: the whole piece takes a while to make.
  if (!media().real) return writeWav(path, {Note{hzOf(style.rootMidi), 300}, Note{hzOf(style.rootMidi + 7), 300}});
  if (!ensureParent(path)) return false;
  queueOnce(path, [path, style] {
    return encodeMp3(path, [&](const std::string& wav) { return writeWavSamples(wav, composeMusic(style)); });
  });
  return true;
}

bool writeMusicPiece(const std::string& res, const std::string& file) {
  for (const MusicPiece& p : musicPieces())
    if (file == p.file) return writeMusic(res + "/assets/audio/" + file, p.style);
  std::fprintf(stderr, "demo: no music piece %s\n", file.c_str());
  return false;
}

bool writeTonesMp3(const std::string& path, const std::vector<Note>& notes) {
  if (!media().real) return writeWav(path, notes);
  if (!ensureParent(path)) return false;
  queueOnce(path, [path, notes] {
    return encodeMp3(path, [&](const std::string& wav) { return writeWav(wav, notes); });
  });
  return true;
}

const std::vector<MusicPiece>& musicPieces() {
  using L = MusicStyle::Lead;
  static const std::vector<MusicPiece> pieces = {
      // The racing tracks: lively, each in its own key and colour.
      {"racing-tracks/music2.mp3", {60, 124, L::Marimba, true, false, 2}},
      {"racing-tracks/music4.mp3", {62, 132, L::Pluck, true, false, 4}},
      {"racing-tracks/music5.mp3", {57, 118, L::Flute, true, true, 5}},
      {"racing-tracks/music12.mp3", {65, 128, L::Marimba, true, false, 12}},
      {"racing-tracks/music13.mp3", {67, 136, L::Pluck, true, false, 13}},
      {"racing-tracks/GLOWWORM.mp3", {64, 104, L::Flute, true, false, 21}},
      // The question games, the snack game, the puzzles and the reward games.
      {"game/bgloop.mp3", {60, 108, L::Marimba, true, false, 31}},
      {"wobbet-snack/bgloop.mp3", {65, 120, L::Pluck, true, false, 41}},
      {"hide-and-seek-bg.mp3", {62, 100, L::Flute, false, false, 51}},
      {"wibblewobble.mp3", {67, 112, L::Marimba, true, false, 61}},
      {"game/gobble-berry/MUSIC01.mp3", {62, 96, L::Pluck, false, false, 81}},
      // The pet room at night: slow, soft, no drums.
      {"wobbet-room-night.mp3", {60, 72, L::Flute, false, false, 71}},
  };
  return pieces;
}

}  // namespace demo
