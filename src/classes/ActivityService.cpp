/*
 * Takes an activity from request to scene change. goToActivity, goToNextChallenge and
 * showChallengeResult first pass checkCanAccessContent, which requests the main menu itself on
 * refusal. goToActivity then counts the start, may park the activity behind an ad, and otherwise
 * writes the selection to the run-time store before it requests the scene named by sceneFor.
 * goToNextChallenge takes a descriptor from the autopilot and hands it to goToActivity, except for
 * a pet reward, which it stores and shows itself. The services are held by reference or raw
 * pointer, so they must outlive this object.
 */
#include "classes/ActivityService.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/GameResultService.h"
#include "classes/Loader.h"
#include "classes/OfflinePacks.h"
#include "classes/QuestionService.h"
#include "classes/SceneManager.h"
#include "classes/UserDataService.h"
#include "base/stateKeys.h"
#include "engine/Engine.h"
#include "lib/utils.h"
#include "lib/uuid.h"

namespace {

// An empty optional leaves the key out, so a reader can tell a missing value from an empty text.
void setText(PlainRecord& r, const char* key, const std::optional<std::string>& v) {
  if (v) r.set(key, *v);
}
void setNumber(PlainRecord& r, const char* key, const std::optional<int64_t>& v) {
  if (v) r.set(key, *v);
}
// Leaves `out` as it was when the value is not text; applyFields depends on this to overlay a
// partial record.
void readText(const PlainRecord& r, const char* key, std::optional<std::string>& out) {
  const StoreValue v = r.get(key);
  if (v.isText()) out = v.text();
}
void readNumber(const PlainRecord& r, const char* key, std::optional<int64_t>& out) {
  const StoreValue v = r.get(key);
  // Converting NaN or infinity to an integer is undefined, hence the finite check before the cast.
  // A fraction is cut toward zero: 2.9 becomes 2.
  if (v.isNumber() && std::isfinite(v.number())) out = static_cast<int64_t>(v.number());
}

}  // namespace

ActivityService::ActivityService(AppContext& links, AutopilotService& autopilot, Loader* loader, OfflinePacks* packs)
    : links_(links), autopilot_(autopilot), loader_(loader), packs_(packs) {}

// The keys must stay spelt as in applyFields: one changed on a single side is lost without a
// message when an activity goes through the record and back.
std::shared_ptr<PlainRecord> ActivityService::toRecord(const Activity& a) {
  auto r = PlainRecord::make();
  const Category& c = a.category;
  r->set("CategoryCode", c.categoryCode);
  setText(*r, "Title", c.title);
  setText(*r, "Course", c.course);
  setText(*r, "Subject", c.subject);
  setText(*r, "Type", c.type);
  setText(*r, "Template", c.templateCode);
  setText(*r, "Video", c.video);
  setText(*r, "Thumbnail", c.thumbnail);
  setText(*r, "Descriptor", c.descriptor);
  setText(*r, "PreAudio", c.preAudio);
  setText(*r, "PostAudio", c.postAudio);
  setNumber(*r, "Order", c.order);
  setNumber(*r, "Released", c.released);
  setNumber(*r, "OrderRules", c.orderRules);
  setNumber(*r, "Prepackaged", c.prepackaged);
  if (c.standardHighScore) r->set("StandardHighScore", *c.standardHighScore);
  if (c.standardLowScore) r->set("StandardLowScore", *c.standardLowScore);
  setNumber(*r, "gameOverride", a.gameOverride);
  // A nested record keeps the item's "Order" apart from the category's.
  if (a.item) {
    auto item = PlainRecord::make();
    item->set("InventoryId", a.item->inventoryId);
    setText(*item, "InventorySlot", a.item->inventorySlot);
    setText(*item, "InventoryCategory", a.item->inventoryCategory);
    setText(*item, "DisplayName", a.item->displayName);
    setNumber(*item, "Order", a.item->order);
    r->set("Item", item);
  }
  return r;
}

// Overlays the record on the descriptor: a field changes only when the record holds a value of the
// expected type. A missing key keeps the old value, so a record cannot reset an optional to empty.
void ActivityService::applyFields(Activity& a, const PlainRecord& r) {
  Category& c = a.category;
  if (r.get("CategoryCode").isText()) c.categoryCode = r.text("CategoryCode");
  readText(r, "Title", c.title);
  readText(r, "Course", c.course);
  readText(r, "Subject", c.subject);
  readText(r, "Type", c.type);
  readText(r, "Template", c.templateCode);
  readText(r, "Video", c.video);
  readText(r, "Thumbnail", c.thumbnail);
  readText(r, "Descriptor", c.descriptor);
  readText(r, "PreAudio", c.preAudio);
  readText(r, "PostAudio", c.postAudio);
  readNumber(r, "Order", c.order);
  readNumber(r, "Released", c.released);
  readNumber(r, "OrderRules", c.orderRules);
  readNumber(r, "Prepackaged", c.prepackaged);
  if (r.get("StandardHighScore").isNumber()) c.standardHighScore = r.number("StandardHighScore");
  if (r.get("StandardLowScore").isNumber()) c.standardLowScore = r.number("StandardLowScore");
  readNumber(r, "gameOverride", a.gameOverride);
  if (auto item = r.record("Item")) {
    // Starting from the present item lets a partial "Item" change one field: a record with just
    // "DisplayName" keeps the old inventoryId.
    Inventory inv = a.item.value_or(Inventory{});
    if (item->get("InventoryId").isText()) inv.inventoryId = item->text("InventoryId");
    readText(*item, "InventorySlot", inv.inventorySlot);
    readText(*item, "InventoryCategory", inv.inventoryCategory);
    readText(*item, "DisplayName", inv.displayName);
    readNumber(*item, "Order", inv.order);
    a.item = inv;
  }
}

ActivityPtr ActivityService::fromRecord(const PlainRecord& r) {
  auto a = std::make_shared<Activity>();
  applyFields(*a, r);
  return a;
}

// A missing user data service counts as no access.
bool ActivityService::checkCanAccessContent(const std::string& sceneToRemove) {
  if (links_.userDataService && links_.userDataService->canAccessContent()) return true;
  const std::string type = links_.pro() ? constants().errorTypes.downloadOffline : constants().errorTypes.onlineRequired;
  if (loader_) {
    loader_->setCriticalDownloadError(std::nullopt, std::nullopt, type);
  } else {
    RunState& pd = *links_.persistentData;
    // Cleared first so that no field of an earlier error stays beside the two set here.
    pd.clear(state::criticalDownloadError);
    pd.sub(state::criticalDownloadError).set("error", true);
    pd.sub(state::criticalDownloadError).set("errorType", type);
  }
  links_.sceneManager->gotoScene("scenes.mainMenu", sceneToRemove);
  return false;
}

// Judges the whole category by its first question's answer. The empty check must come before
// front(), which is undefined on an empty list.
bool ActivityService::tracingExists(const std::string& categoryCode) {
  if (!links_.questionService) return false;
  // Until this build has the tracing screen, the game itself is played.
  if (!links_.composer || !links_.composer->isRegistered("scenes.letterTracing")) return false;
  auto questions = links_.questionService->getQuestions(categoryCode);
  if (!questions || questions->empty()) return false;
  return utils::isLetterTracingAvailable(questions->front().answerText);
}

// Clears the entry first, so nothing of the previous choice remains. A missing override, or a
// missing template when `withTemplate` is set, is written as an empty StoreValue.
void ActivityService::fillSelection(StateKey key, const Activity& a, bool withTemplate) {
  RunState& pd = *links_.persistentData;
  pd.clear(key);
  PersistentData& sel = pd.sub(key);
  sel.set("course", a.category.course.value_or(""));
  sel.set("category", a.category.categoryCode);
  if (withTemplate) sel.set("template", a.category.templateCode ? StoreValue(*a.category.templateCode) : StoreValue());
  sel.set("gameOverride", a.gameOverride ? StoreValue(*a.gameOverride) : StoreValue());
}

// The course decides which field picks the scene: the template's first letter for en_read and
// en_math, the whole template code for en_brn, the category code for en_rew. The last two fall
// back to a fixed scene when the table has no entry.
std::optional<std::string> ActivityService::sceneFor(const Activity& a) {
  const std::string course = a.category.course.value_or("");
  const auto& special = constants().gameDefs.specialGameScenes;
  if (course == "en_read" || course == "en_math") {
    const std::string t = a.category.templateCode.value_or("");
    // Either case matches: "Race" and "r2" both give 'r'. The unsigned char cast is needed because
    // tolower is undefined for other negative values. An empty code becomes '\0' and reaches the
    // default.
    const char letter = t.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
    switch (letter) {
      case 'r': return "scenes.racingGame";
      case 'p': return "scenes.basicGame";
      case 'e': return tracingExists(a.category.categoryCode) ? "scenes.letterTracing" : "scenes.wobbetSnack";
      case 'k': return tracingExists(a.category.categoryCode) ? "scenes.letterTracing" : "scenes.turvelCrunch";
      default: return std::nullopt;
    }
  }
  if (course == "en_brn") {
    auto it = special.find(a.category.templateCode.value_or(""));
    return it != special.end() ? it->second : "scenes.puzzles.patternBlitzGame";
  }
  if (course == "en_rew") {
    auto it = special.find(a.category.categoryCode);
    return it != special.end() ? it->second : "scenes.rewardGames.hideAndSeekGame";
  }
  if (course == "en_video") return "scenes.videoViewer";
  if (course == "en_book") return "scenes.bookViewer";
  return std::nullopt;
}

// True does not prove that a scene was requested: a null descriptor, an unknown course or a
// template without a scene returns true as well.
bool ActivityService::goToActivity(const ActivityPtr& d, const std::string& sceneToRemove) {
  if (!checkCanAccessContent(sceneToRemove)) return false;
  if (!d) return true;
  RunState& pd = *links_.persistentData;
  // Counted before the ad rule, even when the ad takes this start's place. With a frequency of 5,
  // count 6 meets the rule; starting the parked activity through here again makes it 7, which does
  // not, so the ad is not repeated.
  const double played = pd.number(state::activitiesPlayed) + 1;
  pd.set(state::activitiesPlayed, played);

  if (!links_.pro()) {
    static const AdServeConfig defaults;
    const AdServeConfig* config = adServeConfig ? adServeConfig() : nullptr;
    if ((config ? *config : defaults).interstitialDue(static_cast<int64_t>(played))) {
      // Parked before isChallenge and the selection are touched. The record carries gameOverride,
      // so a later start from it can still take the Quest branch below.
      pd.sub(state::interstitialAd).set("activityOptions", toRecord(*d));
      links_.sceneManager->gotoScene("scenes.interstitialAd", sceneToRemove);
      return true;
    }
  }
  if (d->gameOverride && *d->gameOverride == constants().gameOverride.Quest)
    pd.sub(state::challenges).set("isChallenge", true);

  const std::string course = d->category.course.value_or("");
  if (course == "en_read" || course == "en_math" || course == "en_brn" || course == "en_rew") {
    cancelBGDownloads();
    fillSelection(state::selectedGame, *d, true);
  } else if (course == "en_video") {
    fillSelection(state::selectedVideo, *d, false);
    if (links_.webViews) links_.webViews->prepare();  // started while the scene changer waits
  } else if (course == "en_book") {
    fillSelection(state::selectedBook, *d, false);
    if (links_.webViews) links_.webViews->prepare();
  } else {
    std::printf("[ActivityService] %s: no scene plays course \"%s\"\n", d->category.categoryCode.c_str(),
                course.c_str());
    return true;
  }
  if (auto scene = sceneFor(*d))
    links_.sceneManager->gotoScene(*scene, sceneToRemove);
  else
    std::printf("[ActivityService] %s: no scene for template \"%s\"\n", d->category.categoryCode.c_str(),
                d->category.templateCode.value_or("").c_str());
  return true;
}

// Prefers a challenge (override Quest) and falls back to a Literacy or Numeracy game (override
// Autopilot). False can mean access refused, with the main menu already requested, or nothing to
// start, with no scene change.
bool ActivityService::goToNextChallenge(const std::string& sceneToRemove, const std::shared_ptr<PlainRecord>& extra) {
  if (!checkCanAccessContent(sceneToRemove)) return false;
  ActivityPtr d = autopilot_.nextChallenge();
  int64_t override = constants().gameOverride.Quest;
  if (!d) {
    if (auto game = autopilot_.nextGame({"Literacy", "Numeracy"})) {
      d = std::make_shared<Activity>();
      d->category = *game;
    }
    override = constants().gameOverride.Autopilot;
  }
  if (!d) {
    std::printf("[ActivityService] no challenge and no Literacy or Numeracy game to start\n");
    return false;
  }
  d->gameOverride = override;
  links_.persistentData->clear(state::selectedCategory);
  // Applied after the override is set and before the type is read, so a "gameOverride" or "Type"
  // in `extra` wins and can change which branch below runs.
  if (extra) applyFields(*d, *extra);

  const std::string type = d->category.type.value_or("");
  std::printf("[ActivityService] next challenge %s (%s, %s)\n", d->category.categoryCode.c_str(), type.c_str(),
              d->category.course.value_or("").c_str());
  if (type != "Wobbet Reward") return goToActivity(d, sceneToRemove);

  // A pet reward: stored at once (which finishes the challenge and gives the
  // item), then the pet's room.
  ResultRecord r;
  r.userId = links_.userDataService ? links_.userDataService->currentUser().userId : 0;
  r.gameId = utils::uuid4(links_.rng());
  r.course = d->category.course.value_or("");
  r.category = d->category.categoryCode;
  // 1 without an item, 3 for an item of category "wobbet", 2 for another item; an item with no
  // category compares unequal and also gives 2.
  r.playerScore = !d->item ? 1 : d->item->inventoryCategory == "wobbet" ? 3 : 2;
  r.playingTime = 1;
  r.gameOverride = constants().gameOverride.Quest;
  r.position = 0;
  if (links_.gameResultService) links_.gameResultService->storeResult(r);
  // Nothing left to give: no room of its own, so the pet chooser rather than
  // the room of whichever pet was chosen before.
  if (!d->item || !d->item->inventorySlot || d->item->inventorySlot->empty()) {
    links_.sceneManager->gotoScene("scenes.wobbetRoomSelect", sceneToRemove);
    return true;
  }
  links_.persistentData->sub(state::wobbetRoom).set("selectedWobbet", *d->item->inventorySlot);
  links_.sceneManager->gotoScene("scenes.wobbetRoom", sceneToRemove);
  return true;
}

// Starting a game interrupts pack downloads through cancelBGDownloads; here they are resumed
// before the result scene is requested.
bool ActivityService::showChallengeResult(const std::string& sceneToRemove) {
  if (!checkCanAccessContent(sceneToRemove)) return false;
  autopilot_.downloadOnlineChallenges();
  if (packs_) packs_->resumeAnyPendingAssetPackDownloads();
  links_.sceneManager->gotoScene("scenes.challengeSegway", sceneToRemove);
  return true;
}

void ActivityService::cancelBGDownloads() {
  if (packs_) packs_->interruptOfflineDownload();
  RunState& pd = *links_.persistentData;
  // The store can hold a value of another kind here, so presence, emptiness and type are checked
  // before the call. The entry itself is not removed here.
  if (pd.contains(state::challengeDownloader) && !utils::isEmpty(pd.get(state::challengeDownloader)))
    if (auto handle = pd.get(state::challengeDownloader).record()) handle->call("cancel");
}
