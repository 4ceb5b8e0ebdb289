#pragma once
#include <memory>

#include "engine/Scenes.h"

// "scenes.loading": what the scene changer shows while the next scene loads.
std::unique_ptr<eng::Scene> makeLoadingScene();
// "scenes.interim": rebuilds a scene from scratch (refreshScene passes through it).
std::unique_ptr<eng::Scene> makeInterimScene();
// "scenes.interstitialAd": the free edition's full-screen ad before an activity.
std::unique_ptr<eng::Scene> makeInterstitialAdScene();
