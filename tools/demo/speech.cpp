/*
 * Makes spoken clips and title videos by running espeak-ng, lame and ffmpeg as child processes.
 * writeClip and writeDemoVideo look at the `real` flag of the one shared MediaQueue: when it is
 * off they write a small file at once, when it is on they store a job and return true, and whether
 * that job worked shows only in the result of runQueuedMedia. So runQueuedMedia has to be called
 * after the last item is queued. writeSpeechClips goes past the queue and runs its batch directly.
 */
#include "speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace demo {

bool runProgram(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  // The pointers lead into the strings of `argv`, which outlive the call; posix_spawnp needs the
  // list to end with a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty input the child cannot wait for keys or take them from the terminal, as ffmpeg
  // otherwise would.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "cannot run %s\n", args[0]);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs, so only other errors give up.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child killed by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Workers take the next index from a shared counter, so each job runs once and a slow one does not
// hold up the rest. A failure is noted but the other jobs still run. Three jobs start at most
// three threads; an empty list starts none and returns true.
bool runParallel(const std::vector<std::function<bool()>>& jobs, unsigned threads) {
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1; 16 becomes 8.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<size_t>(threads, jobs.size()); ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < jobs.size();)
        if (!jobs[i]()) ok = false;
    });
  // The workers refer to local variables here, so they must end before the function returns.
  for (auto& th : pool) th.join();
  return ok;
}

// Says `words` into an MP3 at `path` (parent folders made). The WAV in
// between lies next to the target and goes when it is done.
static bool writeSpeech(const std::string& path, const std::string& words, const Voice& v = {}) {
  if (words.empty() || !ensureParent(path)) return false;
  // The size test keeps the start position of the compare from wrapping below zero on short paths.
  const bool wantWav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  // A .wav target needs no encoder. The "--" ends the options, so words starting with a dash are
  // still spoken.
  if (wantWav)
    return runProgram({"espeak-ng", "-v", v.name, "-s", std::to_string(v.wordsPerMinute), "-p",
                       std::to_string(v.pitch), "-w", path, "--", words});
  const std::string wav = path + ".speech.wav";
  bool ok = runProgram({"espeak-ng", "-v", v.name, "-s", std::to_string(v.wordsPerMinute), "-p",
                        std::to_string(v.pitch), "-w", wav, "--", words});
  ok = ok && runProgram({"lame", "--quiet", "-V", "5", "--resample", "44.1", wav, path});
  std::error_code ec;
  // With an error code, remove does not throw, even if the WAV was never made.
  std::filesystem::remove(wav, ec);
  if (!ok) std::fprintf(stderr, "could not write the spoken clip %s (\"%s\")\n", path.c_str(), words.c_str());
  return ok;
}

bool writeSpeechClips(const std::vector<SpokenClip>& clips, const Voice& v) {
  std::vector<std::function<bool()>> jobs;
  for (const auto& c : clips) jobs.push_back([c, v] { return writeSpeech(c.path, c.words, v); });
  return runParallel(jobs);
}

// Counts runs of letters and digits: "Hi there!" is 2 words, at 140 a minute about 857 ms. An
// apostrophe splits a word, so "Let's" counts as 2.
double expectedSpeechMs(const std::string& words, const Voice& v) {
  int count = 0;
  bool inWord = false;
  for (char c : words) {
    const bool letter = std::isalnum(static_cast<unsigned char>(c));
    if (letter && !inWord) ++count;
    inWord = letter;
  }
  return count * 60000.0 / v.wordsPerMinute;
}

bool writeVideo(const std::string& path, const std::string& title, const std::string& font, int seconds,
                const Voice& v) {
  if (!ensureParent(path)) return false;
  const std::string wav = path + ".speech.wav", text = path + ".title.txt";
  bool ok = runProgram({"espeak-ng", "-v", v.name, "-s", std::to_string(v.wordsPerMinute), "-p",
                        std::to_string(v.pitch), "-w", wav, "--", title});
  // The title goes through a file, so no character of it is read as filter syntax.
  ok = ok && writeText(text, title);
  // The white band covers the height from 34 to 66 percent, so the centred title sits in its
  // middle; at 360 lines the letters are 40 high.
  const std::string filter =
      "[0:v]format=yuv420p,drawbox=x=0:y=ih*0.34:w=iw:h=ih*0.32:color=white@0.82:t=fill,"
      "drawtext=fontfile=" +
      font + ":textfile=" + text + ":fontcolor=0x5a3c46:fontsize=h/9:x=(w-text_w)/2:y=(h-text_h)/2[v]";
  // apad adds endless silence behind the speech and -t cuts both streams at `seconds`, so a short
  // title still gives full-length sound and a long one is cut off.
  ok = ok && runProgram({"ffmpeg",
                         "-y",
                         "-loglevel",
                         "error",
                         "-f",
                         "lavfi",
                         "-i",
                         "gradients=size=640x360:rate=25:speed=0.03:nb_colors=4:c0=0xffd6e0:c1=0xc8e8ff:c2="
                         "0xd8f5c8:c3=0xfff0b0:duration=" +
                             std::to_string(seconds),
                         "-i",
                         wav,
                         "-filter_complex",
                         filter,
                         "-map",
                         "[v]",
                         "-map",
                         "1:a",
                         "-af",
                         "apad",
                         "-t",
                         std::to_string(seconds),
                         "-c:v",
                         "libx264",
                         "-preset",
                         "veryfast",
                         "-pix_fmt",
                         "yuv420p",
                         "-c:a",
                         "aac",
                         "-b:a",
                         "96k",
                         "-movflags",
                         "+faststart",
                         path});
  std::error_code ec;
  std::filesystem::remove(wav, ec);
  std::filesystem::remove(text, ec);
  if (!ok) std::fprintf(stderr, "could not write the video %s\n", path.c_str());
  return ok;
}

MediaQueue& media() {
  static MediaQueue q;
  return q;
}

bool writeClip(const std::string& path, const std::string& words, const std::vector<Note>& notes) {
  MediaQueue& q = media();
  if (!q.real) return writeWav(path, notes);
  std::lock_guard l(q.lock);
  // The job runs after this call has returned, so it holds copies of its strings.
  q.jobs.push_back([path, words] { return writeSpeech(path, words); });
  return true;
}

bool writeDemoVideo(const std::string& path, const std::string& title, const std::string& font) {
  MediaQueue& q = media();
  if (!q.real) {
    // The text doubles until it has at least 4096 bytes: the title "Pip" starts with 15 and ends
    // at 7680.
    std::string bytes = "demo video " + title + "\n";
    while (bytes.size() < 4096) bytes += bytes;
    return writeText(path, bytes);
  }
  std::lock_guard l(q.lock);
  q.jobs.push_back([path, title, font] { return writeVideo(path, title, font); });
  return true;
}

bool runQueuedMedia() {
  std::vector<std::function<bool()>> jobs;
  {
    std::lock_guard l(media().lock);
    // The swap empties the queue, so a second call does not repeat the jobs, and they run after
    // the lock is released.
    jobs.swap(media().jobs);
    media().paths.clear();
  }
  return runParallel(jobs);
}

}  // namespace demo
