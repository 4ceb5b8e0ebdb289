#pragma once
// Spoken clips and short videos for the demo: espeak-ng says the words at a
// child-friendly rate and pitch, lame encodes them to real MP3, ffmpeg makes
// the videos (H.264 video with AAC sound in MP4). Programs run without a
// shell (their arguments are never parsed), on several threads at once.

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DemoContent.h"

namespace demo {

// Runs a program with its arguments, output silenced; true when it exits 0.
bool runProgram(const std::vector<std::string>& argv);

// Runs the jobs on up to `threads` threads; true when every job succeeded.
bool runParallel(const std::vector<std::function<bool()>>& jobs, unsigned threads = 0);

// The voice: a light female English voice, a little slower and higher than espeak's default.
struct Voice {
  std::string name = "en-us+f3";
  int wordsPerMinute = 140;
  int pitch = 65;
};

// A clip to make: its file and the words it says.
struct SpokenClip {
  std::string path, words;
};

bool writeSpeechClips(const std::vector<SpokenClip>& clips, const Voice& v = {});

// A rough length for spoken words at the voice's rate, in ms (for checks).
double expectedSpeechMs(const std::string& words, const Voice& v = {});

// A short video: a title card over soft moving colours, `seconds` long,
// with the spoken title as its sound. H.264 and AAC in MP4, which the web
// view plays; the app itself never decodes it.
bool writeVideo(const std::string& path, const std::string& title, const std::string& font, int seconds = 4,
                const Voice& v = {});

// How media is made. The generator turns real media on; test fixtures keep
// it off and get short tones and small stand-in files, so they stay fast.
struct MediaQueue {
  bool real = false;
  std::mutex lock;
  std::vector<std::function<bool()>> jobs;  // run by runQueuedMedia
  std::set<std::string> paths;  // of the queued sounds made once (see writeTonesMp3)
};
MediaQueue& media();

// A spoken clip at `path`: with real media the words are queued for espeak-ng
// and lame; otherwise the notes are written at once as a WAV.
bool writeClip(const std::string& path, const std::string& words, const std::vector<Note>& notes);

// A video at `path` saying its title; a small stand-in file without real media.
bool writeDemoVideo(const std::string& path, const std::string& title, const std::string& font);

// Runs every queued clip and video on several threads.
bool runQueuedMedia();

}  // namespace demo
