#pragma once
// Server sync: the device, the children and the game results go to the API
// server as JSON; a row is marked synced only after an answer with status 200.
//
// Two guards beyond the plain protocol: a row is marked synced only when it
// still holds the values that were sent (an e-mail or a child's name changed
// while its post was in flight goes again with the next sync), and what is in
// flight (the device record, a child, a result) is not posted again by a sync
// that starts before its answer has come.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Lifetime.h"

namespace eng {
class Http;
}
struct AppContext;
struct GameResultRecord;

class ApiService {
 public:
  // What the requests say about the app; fixed when the service is made.
  struct Identity {
    std::string targetStore = "none";  // "google", "apple" or "none"
    std::string appName;
    std::string appVersion = "0";
    std::optional<long long> appVersionNumber;
    std::string timeZone;  // the local time zone's name
  };
  using PostFn = std::function<void(const std::string& response, bool ok)>;

  static constexpr size_t resultsPerSync = 10;

  ApiService(eng::Http& http, AppContext& links, Identity identity);
  ApiService(const ApiService&) = delete;
  ApiService& operator=(const ApiService&) = delete;

  // "?platform=…&app=…&version=…", each value URL-encoded.
  const std::string& queryString() const { return query_; }

  // One POST of the payload as JSON to the API base address + path + query;
  // ok only for status 200.
  void post(const std::string& path, const nlohmann::json& payload, PostFn onDone);

  void syncParent(std::function<void()> done);
  void syncChildren();
  void syncResults();
  void syncAll();

  // A post of this service is waiting for its answer.
  bool busy() const { return deviceInFlight_ || !childrenInFlight_.empty() || !resultsInFlight_.empty(); }

  // The payloads as they are sent (tests read them too).
  static std::string playerId(const std::string& installationId, int64_t userId);
  nlohmann::json resultRecord(const GameResultRecord& r, const std::string& playerId);

 private:
  std::string installationId();

  eng::Http& http_;
  AppContext& links_;
  Identity identity_;
  std::string query_;

  // In flight: the device post (with the syncs waiting for it), children by
  // UserId, results by GameId.
  bool deviceInFlight_ = false;
  std::vector<std::function<void()>> deviceWaiters_;
  std::set<int64_t> childrenInFlight_;
  std::set<std::string> resultsInFlight_;
  eng::Lifetime life_;
};
