#pragma once
// What the one-minute question games (snack catch and turtle crunch) share:
// the question, the downloads before play, the score badge, the clock and
// the end notice.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classes/Loader.h"
#include "classes/records.h"
#include "engine/Display.h"
#include "engine/Lifetime.h"
#include "engine/Scenes.h"

class TutorialMC;

namespace timedGame {

// The first question of the selected game's category; nothing (with a console
// message) when the category has none.
std::optional<Question> firstQuestion(const char* game, const std::string& category);

// The pieces of a comma list: empty pieces dropped, spaces kept.
std::vector<std::string> splitValues(const std::optional<std::string>& list);

// One of the downloaded sprite sets of `manifestType`, drawn at random; when
// none is on the device, `fallback` (the download then brings it).
std::string drawSpriteSet(int64_t manifestType, const std::string& fallback, const char* game);

// The question's clip (skipped when it has none), then the sprite set, one
// after the other. `done` hears whether every step succeeded; it runs only
// while `owner` lives.
void downloadBeforePlay(const std::optional<std::string>& questionAudio, const std::string& spriteId,
                        Loader::AssetType spriteKind, eng::LifeToken owner,
                        std::function<void(bool ok)> done);

// The purple badge at the top-left corner with the score "0"; returns its number.
eng::Text* addScoreBadge(eng::Group& layer, const std::string& prefix);
// The seconds left at the top-right corner, first "60".
eng::Text* addTimeLabel(eng::Group& layer, const std::string& prefix, float fontSize, eng::Color color);

// The win notice when the statistics' mastery is above 40, else the great-try
// one (an absent record too), at the content centre, pulsing; after `leaveMs`
// the pulse stops and the challenge result follows (a timer of `scene`).
void showEndNotice(eng::Group& layer, const std::optional<StatisticRecord>& stats, double leaveMs,
                   const std::string& sceneName, eng::Scene& scene);

// The pet host that asks `q` before play (its clip played as the question's
// when it has one), put in `intro` and moved left by half its width so the
// game's sample fits beside it. Without `petId`, a downloaded pet at random.
std::unique_ptr<TutorialMC> questionHost(eng::Group& intro, std::optional<std::string> petId,
                                         const Question& q);

// The built-in picture of a game folder, or a plain stand-in when it is missing.
std::unique_ptr<eng::DisplayObject> builtInPicture(const std::string& folder, const std::string& file,
                                                   float w, float h);

}  // namespace timedGame
