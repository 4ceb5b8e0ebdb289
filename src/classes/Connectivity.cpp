/*
 * Keeps one online flag in the run state by sending a HEAD request and judging only whether an
 * answer came, not its status. An answer sets the flag and refills a counter of 2; failures use
 * the counter up before the flag drops. Each round of the loop arms the next check only once its
 * own request has ended.
 */
#include "classes/Connectivity.h"

#include "base/PersistentData.h"
#include "base/constants.h"
#include "base/stateKeys.h"
#include "base/AppContext.h"
#include "engine/Engine.h"
#include "engine/Http.h"

Connectivity::Connectivity(eng::Engine& engine, eng::Http& http, AppContext& links)
    : engine_(engine), http_(http), links_(links) {}

Connectivity::~Connectivity() = default;

bool Connectivity::isConnectedToInternet() {
  return links_.persistentData->contains(state::isInternetConnectionAvailable) &&
         links_.persistentData->isTrue(state::isInternetConnectionAvailable);
}

void Connectivity::updateCheckConnectionToInternet(std::function<void()> onDone) {
  http_.head(
      constants().remotePaths.connTestUrl.address(),
      [this, onDone](const eng::HttpResponse& res) {
        RunState& pd = *links_.persistentData;
        if (!res.transportError) {
          pd.set(state::internetFailChecksRemaining, 2);
          pd.set(state::isInternetConnectionAvailable, true);
        } else {
          // The first failure takes 2 to 1 and leaves the flag as it was; a second in a row
          // reaches 0 and clears it.
          const StoreValue left = pd.contains(state::internetFailChecksRemaining)
                                      ? pd.get(state::internetFailChecksRemaining)
                                      : StoreValue(2);
          const double now = left.number(2) - 1;
          pd.set(state::internetFailChecksRemaining, now);
          if (now <= 0) pd.set(state::isInternetConnectionAvailable, false);
        }
        if (onDone) onDone();
      },
      life_.token());
}

void Connectivity::startConnectivityLoop() {
  updateCheckConnectionToInternet([this] {
    engine_.timers().arm(life_.token(), "check", checkEveryMs, [this] { startConnectivityLoop(); });
  });
}
