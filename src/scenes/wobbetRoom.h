#pragma once
// "scenes.wobbetRoom": the room of one pet, furnished with the child's earned
// room items, by day or by night, with the awake pet, its jokes and the
// flying Turvel.
#include <memory>
#include <string>

#include "engine/Scenes.h"

namespace eng {
class DisplayObject;
}

std::unique_ptr<eng::Scene> makeWobbetRoomScene();

namespace wobbetRoom {
// The room's art is drawn for a stage of 1029 x 581: the uniform scale that
// fits an object to the screen by width on screens up to 1.98:1, by height
// on wider ones.
float stageScale(double screenWidth, double screenHeight, float factor = 1);
void scaleByDevice(eng::DisplayObject& obj, float factor = 1);
// The pet's nine joke numbers, by its place in the pet list.
std::vector<int> jokeNumbers(const std::string& petId);
}  // namespace wobbetRoom
