/*
 * Gives the shared components plain functions in place of the services themselves. Each link looks
 * its service up when called, not when linked, and answers with an empty result or a failed
 * download if that service is absent. Results are cut down to the few values a component needs.
 */
#include "app/componentWiring.h"

#include <cstdio>

#include "classes/globals.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "components/componentLinks.h"

void linkComponents() {
  ComponentLinks& l = componentLinks();
  l.downloadFiles = [](const std::string& code, AssetType kind, ComponentLinks::DoneFn done,
                       ComponentLinks::ProgressFn progress) {
    // The caller still gets its done callback, with false and before this call returns, so it
    // isn't left waiting.
    if (!globals().loader) {
      std::fprintf(stderr, "[components] cannot download \"%s\": no loader\n", code.c_str());
      if (done) done(false);
      return;
    }
    // Both callbacks are optional, so the wrappers test them before calling; the wrapper for done
    // also drops the loader's second argument.
    loader().downloadFiles(
        code, kind,
        [done](bool ok, int64_t) {
          if (done) done(ok);
        },
        [progress](uint64_t expected, uint64_t received) {
          if (progress) progress(expected, received);
        });
  };
  l.downloadedWobbetIds = [] {
    return globals().manifestService ? manifestService().getWobbetIDList() : std::vector<std::string>{};
  };
  l.currentAvatar = []() -> std::optional<std::string> {
    if (!globals().userDataService) return std::nullopt;
    const std::string& a = userDataService().currentUser().avatar;
    // An empty avatar counts as none chosen, so callers have one case to handle.
    if (a.empty()) return std::nullopt;
    return a;
  };
  l.getCategory = [](const std::string& code) -> std::optional<IntroCategory> {
    if (!globals().questionService) return std::nullopt;
    auto c = questionService().getCategory(code);
    if (!c) return std::nullopt;
    return IntroCategory{c->course, c->templateCode, c->postAudio};
  };
  // The categories of one kind, whose plays together decide the intro.
  auto codesOf = [](std::vector<Category> (QuestionService::*kind)()) {
    // The member pointer is captured by value because this lambda is stored in the links and
    // outlives the call to codesOf.
    return [kind] {
      std::vector<std::string> codes;
      if (!globals().questionService) return codes;
      for (const Category& c : (questionService().*kind)()) codes.push_back(c.categoryCode);
      return codes;
    };
  };
  l.racingGameCategories = codesOf(&QuestionService::getRacingGameCategories);
  l.basicGameCategories = codesOf(&QuestionService::getBasicGameCategories);
  l.totalGames = [](const std::string& code) -> std::optional<int64_t> {
    if (!globals().userDataService) return std::nullopt;
    auto s = userDataService().getStatisticCategory(code);
    // No record gives nullopt, which callers can tell apart from a recorded count of 0.
    if (!s) return std::nullopt;
    return s->totalGames;
  };
}
