#pragma once
// "scenes.racingGame": the child's avatar races a computer-controlled pet by
// answering questions; the race ends on time and hands over to
// "scenes.racingGameOutro".
#include <memory>
#include <string>

#include "engine/Scenes.h"

std::unique_ptr<eng::Scene> makeRacingGameScene();

// An answer text as the rich-text renderer takes it: " - " goes, "..." breaks
// the line and "<color>" marks letters in full red.
std::string processTextForRendering(const std::string& text);
