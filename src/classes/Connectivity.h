#pragma once
// The loader's connectivity check: one shared answer in the run state,
// refreshed by a HEAD to the asset server, and start-up's loop of checks.
#include <functional>

#include "engine/Lifetime.h"

namespace eng {
class Engine;
class Http;
}  // namespace eng
struct AppContext;

class Connectivity {
 public:
  // The pause between an answer and the next check.
  static constexpr double checkEveryMs = 5000;

  Connectivity(eng::Engine& engine, eng::Http& http, AppContext& links);
  ~Connectivity();
  Connectivity(const Connectivity&) = delete;
  Connectivity& operator=(const Connectivity&) = delete;

  bool isConnectedToInternet();
  void updateCheckConnectionToInternet(std::function<void()> onDone);
  // The next check is armed by each answer under one key, so starting the
  // loop again never makes a second one.
  void startConnectivityLoop();

 private:
  eng::Engine& engine_;
  eng::Http& http_;
  AppContext& links_;
  eng::Lifetime life_;
};
