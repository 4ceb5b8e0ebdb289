/*
 * Turns rows of the local user database into JSON records, posts them to the API server and marks
 * the rows synced once a good answer is in. syncAll sends the device first and starts the children
 * and the results from that step's callback, which runs after a failed device post too. Every post
 * goes through one helper that adds the query string and reduces the answer to a body and an ok
 * flag. What is on its way is noted before its post and released in the answer, so overlapping
 * syncs do not send it twice.
 */
#include "classes/ApiService.h"

#include <cstdio>
#include <ctime>

#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/GameResultService.h"
#include "classes/UserDataService.h"
#include "classes/records.h"
#include "engine/Http.h"
#include "lib/safeNames.h"
#include "lib/utils.h"
#include "lib/uuid.h"

using nlohmann::json;

namespace {

// The zone's name as the C library's date formatting gives it, when the
// settings name none.
std::string systemTimeZone() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64] = {};
  // strftime returns 0 for a name that is empty or does not fit, and the buffer's contents cannot
  // be relied on then.
  if (std::strftime(buf, sizeof buf, "%Z", &local) == 0) return "UTC";
  return buf;
}

}  // namespace

ApiService::ApiService(eng::Http& http, AppContext& links, Identity identity)
    : http_(http), links_(links), identity_(std::move(identity)) {
  // Has to be settled here, because syncParent sends this value with each device record.
  if (identity_.timeZone.empty()) identity_.timeZone = systemTimeZone();
  // Built once and appended by post() to every path, so a path must not bring a query of its own.
  query_ = "?platform=" + utils::urlEncode(identity_.targetStore) + "&app=" + utils::urlEncode(identity_.appName) +
           "&version=" + utils::urlEncode(identity_.appVersion);
}

void ApiService::post(const std::string& path, const json& payload, PostFn onDone) {
  const std::string url = constants().apiURL + path + query_;
  // Texts that are not valid UTF-8 (an old row, a damaged file) go with
  // U+FFFD in place of the bad bytes; a throwing dump would stop every sync.
  http_.post(
      url, payload.dump(-1, ' ', false, json::error_handler_t::replace),
      {{"Content-Type", "application/json"}},
      [onDone = std::move(onDone)](const eng::HttpResponse& res) {
        // Other success codes, such as 201 or 204, count as failures here, and the rows sent stay
        // unsynced.
        const bool ok = !res.transportError && res.status == 200;
        if (!ok) {
          if (res.transportError)
            std::printf("[ApiService] no answer: %s\n", res.error.c_str());
          else
            std::printf("[ApiService] answered with status %d\n", res.status);
        }
        // Runs after failures as well; the sync methods rely on that to release what they noted as
        // in flight.
        if (onDone) onDone(res.body, ok);
      },
      life_.token());
}

// Installation "ab12" and user 3 give "ab12_child_3". The child's own record, the results path and
// player_id all use this string, so the server can match them only while the format is the same
// everywhere.
std::string ApiService::playerId(const std::string& installationId, int64_t userId) {
  return installationId + "_child_" + std::to_string(userId);
}

// Creates the id on first use: a missing, null or empty preference gets a new UUID, which is
// stored and then read back. If the second read finds nothing, the result is an empty string.
std::string ApiService::installationId() {
  UserDataService& users = *links_.userDataService;
  auto pref = users.getUserPref(UserDataService::prefs.userId);
  if (!pref || !pref->value || pref->value->empty()) {
    users.setUserPref(UserDataService::prefs.userId, utils::uuid4(links_.rng()));
    pref = users.getUserPref(UserDataService::prefs.userId);
  }
  return pref && pref->value ? *pref->value : std::string();
}

// ---------------------------------------------------------------------------
// Device.

void ApiService::syncParent(std::function<void()> done) {
  if (deviceInFlight_) {
    // The record in flight may be the same; wait for its answer instead.
    deviceWaiters_.push_back(std::move(done));
    return;
  }
  UserDataService& users = *links_.userDataService;
  json record = json::object();
  // The gender field carries the edition here: "lite" without pro, absent with it. It is no reason
  // to post by itself; only an unsynced id or e-mail is.
  if (!links_.pro()) record["gender"] = "lite";
  // Comes before the preferences are read, since it may create the very row that idPref looks at.
  const std::string id = installationId();
  const auto idPref = users.getUserPref(UserDataService::prefs.userId);
  const auto emailPref = users.getUserPref(UserDataService::prefs.parentEmail);

  // Copies of the values sent. They decide which fields go into the record, and the answer's
  // callback compares them with the rows.
  std::optional<std::string> sentId, sentEmail;
  if (idPref && !idPref->isSynced) sentId = id;
  if (emailPref && !emailPref->isSynced) sentEmail = emailPref->value.value_or("");
  if (sentId) record["username"] = *sentId;
  if (sentEmail) record["email"] = *sentEmail;
  // Nothing to send counts as finished, so done runs inside this call.
  if (!sentId && !sentEmail) {
    if (done) done();
    return;
  }
  // The time zone's name travels in the country_code field.
  record["country_code"] = identity_.timeZone;
  deviceInFlight_ = true;
  post("Devices", record, [this, sentId, sentEmail, done = std::move(done)](const std::string&, bool ok) {
    deviceInFlight_ = false;
    if (ok) {
      // Only the values that went: one changed in the meantime stays unsynced.
      auto mark = [this](const char* key, const std::string& value) {
        // A null e-mail was sent as "". In SQL a comparison with NULL is not true, so without
        // IFNULL a cleared e-mail would never be marked.
        links_.userDataService->exec(
            "UPDATE UserPrefs SET IsSynced = 1 WHERE \"Key\" = ? AND IFNULL(Value, '') = ?", {key, value});
      };
      if (sentId) mark(UserDataService::prefs.userId, *sentId);
      if (sentEmail) mark(UserDataService::prefs.parentEmail, *sentEmail);
    }
    // The flag is down and the list emptied before any callback runs, because done may call
    // syncParent again and add new waiters.
    auto waiters = std::move(deviceWaiters_);
    deviceWaiters_.clear();
    if (done) done();
    // If nothing is left unsynced, this call runs the waiters at once; after a failed post it
    // sends the record again.
    if (!waiters.empty()) {
      // Syncs that came meanwhile send what is still unsynced (a changed e-mail) once.
      syncParent([waiters = std::move(waiters)] {
        for (const auto& w : waiters)
          if (w) w();
      });
    }
  });
}

// ---------------------------------------------------------------------------
// Children.

void ApiService::syncChildren() {
  UserDataService& users = *links_.userDataService;
  const std::string id = installationId();
  for (const db::Row& row : users.query("SELECT * FROM \"User\" WHERE IsSynced = 0 ORDER BY UserId")) {
    const int64_t userId = row.integerOr("UserId", 0);
    // Still waiting for an earlier answer; a change made since then leaves the row unsynced for a
    // later sync.
    if (childrenInFlight_.count(userId)) continue;
    const std::optional<std::string> name = row.text("Name"), avatar = row.text("Avatar");
    json record = json::object();
    record["username"] = playerId(id, userId);
    // The avatar goes in the address field. Null columns are left out of the record, not sent as
    // null.
    if (avatar) record["address"] = *avatar;
    if (name) record["first_name"] = *name;
    // Noted before the post: if the answer came inside the call, a later insert would leave the
    // child blocked.
    childrenInFlight_.insert(userId);
    try {
      post("Devices", record, [this, userId, name, avatar](const std::string&, bool ok) {
        childrenInFlight_.erase(userId);
        if (!ok) return;
        // Marked only while the row still holds what was sent.
        links_.userDataService->exec(
            "UPDATE \"User\" SET IsSynced = 1 WHERE UserId = ? AND IFNULL(Name, '') = ? AND IFNULL(Avatar, "
            "'') = ?",
            {userId, name.value_or(""), avatar.value_or("")});
      });
    } catch (const std::exception& e) {
      // Nothing went: the child is free for the next sync.
      childrenInFlight_.erase(userId);
      std::printf("[ApiService] child %lld not sent: %s\n", static_cast<long long>(userId), e.what());
    }
  }
}

// ---------------------------------------------------------------------------
// Results.

json ApiService::resultRecord(const GameResultRecord& r, const std::string& player) {
  // Optional values that are not set are left out, so the server sees a missing field, not a null.
  json rec = json::object();
  rec["player_id"] = player;
  rec["game_id"] = r.gameId;
  if (r.course) rec["course"] = *r.course;
  if (r.category) rec["category_code"] = *r.category;
  rec["total_answers"] = r.totalAnswers;
  rec["correct_answers"] = r.correctAnswers;
  rec["incorrect_answers"] = r.incorrectAnswers;
  rec["score"] = r.score;
  rec["playing_time"] = r.playingTime;
  if (r.gameOverride) rec["game_override"] = *r.gameOverride;
  // The result's position is sent as opponent_score.
  rec["opponent_score"] = r.position;
  rec["platform"] = identity_.targetStore;
  if (identity_.appVersionNumber) rec["version"] = *identity_.appVersionNumber;
  // Sent as true for every result, whatever the connection was.
  rec["is_offline"] = true;
  if (links_.gameResultService) {
    const auto answers = links_.gameResultService->getAnswersForGame(r.gameId);
    if (!answers.empty()) {
      json list = json::array();
      for (const AnswerRecord& a : answers)
        list.push_back({{"id", a.questionId}, {"is_correct", a.correct}, {"time", a.answerTime}});
      rec["answers"] = std::move(list);
    }
  }
  return rec;
}

void ApiService::syncResults() {
  if (!links_.gameResultService) return;
  UserDataService& users = *links_.userDataService;
  const std::string id = installationId();
  const auto children = users.getAllUsers();
  auto isChild = [&](int64_t userId) {
    for (const auto& c : children)
      if (c.userId == userId) return true;
    return false;
  };
  // The first 10 unsynced results of the children that are not already on
  // their way (a result of no child would hold the queue for ever).
  std::vector<GameResultRecord> batch;
  for (GameResultRecord& r : links_.gameResultService->getUnsyncedResults()) {
    if (batch.size() == resultsPerSync) break;
    // Skipped results do not use up the limit: of 14 unsynced ones with 3 in flight and 1 of no
    // child, the other 10 all go.
    if (resultsInFlight_.count(r.gameId) || !isChild(r.userId)) continue;
    batch.push_back(std::move(r));
  }
  // One post per child with results in the batch: 7 of one child and 3 of another make two posts.
  for (const UserRecord& child : children) {
    const std::string player = playerId(id, child.userId);
    // Declared outside the try so that the catch can release exactly the ids gathered so far.
    std::vector<std::string> gameIds;
    try {
      json data = json::array();
      for (const GameResultRecord& r : batch) {
        if (r.userId != child.userId) continue;
        data.push_back(resultRecord(r, player));
        gameIds.push_back(r.gameId);
      }
      if (gameIds.empty()) continue;
      resultsInFlight_.insert(gameIds.begin(), gameIds.end());
      post("Devices/" + safeNames::encodeSegment(player) + "/results", json{{"data", std::move(data)}},
           [this, gameIds](const std::string&, bool ok) {
             for (const auto& g : gameIds) resultsInFlight_.erase(g);
             // The link is tested again, since it may have been cleared while the answer was
             // awaited.
             if (ok && links_.gameResultService) links_.gameResultService->markResultsAsSynced(gameIds);
           });
    } catch (const std::exception& e) {
      // This child's results stay unsynced and free for the next sync; the
      // other children's go on.
      for (const auto& g : gameIds) resultsInFlight_.erase(g);
      std::printf("[ApiService] results of %s not sent: %s\n", player.c_str(), e.what());
    }
  }
}

void ApiService::syncAll() {
  if (!links_.userDataService) return;
  // With no device data to send, the children and results are posted within this call.
  syncParent(eng::guarded(life_.token(), [this] {
    syncChildren();
    syncResults();
  }));
}
