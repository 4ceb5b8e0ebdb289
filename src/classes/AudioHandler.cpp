/*
 * Loads sounds through the engine's audio and records each handle, so that clear() can dispose of
 * them together.
 */
#include "classes/AudioHandler.h"

#include <cstdio>
#include <filesystem>

#include "engine/Engine.h"

namespace {
// Looks at whole path components: "a/../b.mp3" is refused even though it would end up inside the
// folder, while "a..b.mp3" passes. An empty name is refused too.
bool staysInFolder(const std::string& fileName) {
  std::filesystem::path p(fileName);
  if (fileName.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
}  // namespace

eng::Sound AudioHandler::loadSound(const std::string& fileName, const std::string& folder) {
  auto& engine = engine_;
  if (!staysInFolder(fileName)) {
    std::fprintf(stderr, "[audioHandler] refused sound name '%s'\n", fileName.c_str());
    return nullptr;
  }
  const std::string& base = folder.empty() ? engine.resourceDir() : folder;
  eng::Sound sound = engine.audio().loadSound(base + "/" + fileName);
  audioHandles.push_back(sound);
  return sound;
}

void AudioHandler::clear() {
  // Taken out first: a stopped sound's callback may load new sounds.
  std::vector<eng::Sound> handles;
  handles.swap(audioHandles);
  auto& audio = engine_.audio();
  for (const auto& s : handles) audio.dispose(s);
}
