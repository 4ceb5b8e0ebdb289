/*
 * Chooses the clips a guide speaks, fetches them and plays them one after another.
 * buildGuidePlaylist() picks the codes, setPlaylist() stores them with an empty sound slot each,
 * the tasks of fetchTasks() fill the slots and speakAll() walks through them. Late callbacks check
 * the owner's token before touching this object.
 */
#include "components/GuideSpeech.h"

#include <algorithm>
#include <cstdio>

#include "base/constants.h"
#include "classes/AudioHandler.h"
#include "classes/Loader.h"
#include "engine/Engine.h"
#include "lib/stringAdditions.h"

// The order of the adds is the order of speech: praise, introduction, countdown, next item. A code
// already in the list is skipped, so a clip is spoken once, at its earliest place.
std::vector<std::string> buildGuidePlaylist(const GuidePlaylistInput& in, eng::Random& random) {
  const auto& audios = constants().challenges.audios;
  std::vector<std::string> list;
  auto add = [&](const std::string& code) {
    if (!code.empty() && std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
  };
  // A shown result needs at least two stars for praise; a result that is not shown gets it
  // whatever the stars.
  if (in.hasLastResult && (!in.showResult || in.stars > 1))
    add(audios.greatJob[static_cast<size_t>(
        random.range(0, static_cast<int64_t>(audios.greatJob.size()) - 1))]);
  if (in.nextPreAudio && !in.nextPreAudio->empty()) {
    // Bars separate alternatives and dots the clips within one: "a.b|c" gives either a then b, or
    // just c.
    const auto alternatives = wob::split(*in.nextPreAudio, "|");
    if (!alternatives.empty()) {
      const auto& pick =
          alternatives[static_cast<size_t>(random.range(0, static_cast<int64_t>(alternatives.size()) - 1))];
      // An introduction is a few clips; a row naming thousands would keep the
      // guide talking for ever (and each code is checked against the list).
      const auto codes = wob::split(pick, ".");
      if (codes.size() > maxIntroClips)
        std::fprintf(
            stderr,
            "[challengeSegway] the next activity's introduction names %zu clips; the first %zu are spoken\n",
            codes.size(), maxIntroClips);
      for (size_t i = 0; i < codes.size() && i < maxIntroClips; ++i) add(codes[i]);
    }
  }
  // The random number is drawn first, even when `before` rules a countdown out, so the number of
  // draws does not depend on it.
  if (random.uniform() < 0.7 && in.before >= 1 && in.before <= 3) {
    const std::vector<std::string>* countdown = nullptr;
    if (in.lastType == "Reward")
      countdown = &audios.rewardGameCountdowns;
    else if (in.lastType == "Wobbet Reward")
      countdown = in.lastItemIsPet ? &audios.wobbetRewardCountdowns : &audios.roomRewardCountdowns;
    // `before` counts from 1, so 1 takes the first clip; a list too short for it adds nothing.
    if (countdown && static_cast<size_t>(in.before) <= countdown->size()) add((*countdown)[in.before - 1]);
  }
  if (in.nextItemAudio && !in.nextItemAudio->empty()) add(*in.nextItemAudio);
  return list;
}

bool GuideSpeech::setPlaylist(std::vector<std::string> codes) {
  playlist_ = std::move(codes);
  sounds_.assign(playlist_.size(), nullptr);
  return !playlist_.empty();
}

std::vector<utils::async::Task> GuideSpeech::fetchTasks(const std::function<bool()>& wanted) {
  std::vector<utils::async::Task> tasks;
  for (size_t i = 0; i < playlist_.size(); ++i) {
    const std::string code = playlist_[i];
    tasks.push_back([this, alive = owner_, wanted, code, i](utils::async::Continuation next) {
      app_.loader->downloadFiles(
          code, Loader::AssetType::speechAudio, [this, alive, wanted, code, i, next](bool ok, int64_t) {
            // Each sound goes to its own index, so the speaking order holds whatever order
            // downloads finish in. `wanted` must turn false before setPlaylist() replaces the
            // list, or an old download would write into the new slots.
            if (!alive.expired() && ok && wanted())
              sounds_[i] = app_.audioHandler->loadSound(fillTemplate(constants().docPath.speechAudio, code),
                                                        app_.documentsDir);
            // Called on failure too: the slot stays null and the remaining tasks still get their
            // turn.
            next();
          });
    });
  }
  return tasks;
}

bool GuideSpeech::anyLoaded() const {
  return std::any_of(sounds_.begin(), sounds_.end(), [](const eng::Sound& s) { return s != nullptr; });
}

void GuideSpeech::speakAll(std::function<bool()> wanted, std::function<void()> onDone) {
  position_ = 0;
  speakNext(std::move(wanted), std::move(onDone));
}

// `position_` counts from 1 and null slots are passed over. With sounds A, null, C it plays 1,
// skips 2, plays 3 and calls `onDone` at 4. With nothing loaded, `onDone` runs at once, inside the
// call.
void GuideSpeech::speakNext(std::function<bool()> wanted, std::function<void()> onDone) {
  while (true) {
    ++position_;
    if (position_ > sounds_.size()) {
      onDone();
      return;
    }
    if (sounds_[position_ - 1]) break;
  }
  eng::PlayOptions po;
  po.onComplete = [this, alive = owner_, wanted, onDone](bool) {
    // Ending here leaves `onDone` uncalled, so callers cannot count on it after `wanted` turns
    // false.
    if (alive.expired() || !wanted()) return;
    speakNext(wanted, onDone);
  };
  channel_ = eng::engine().audio().play(sounds_[position_ - 1], std::move(po));
}

void GuideSpeech::say(const eng::Sound& sound, std::function<void()> onEnd) {
  eng::PlayOptions po;
  po.onComplete = [alive = owner_, onEnd = std::move(onEnd)](bool) {
    if (!alive.expired()) onEnd();
  };
  // Replaces the remembered channel, so stop() then reaches only this sound.
  channel_ = eng::engine().audio().play(sound, std::move(po));
}

void GuideSpeech::stop() {
  if (channel_ > 0) eng::engine().audio().stop(channel_);
  // Zero means no channel, which makes a second stop() do nothing.
  channel_ = 0;
}
