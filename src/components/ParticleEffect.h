#pragma once
// A particle parameter file of the particles folder, loaded once, and the
// engine emitters made from it. Overrides given to createEmitter stay in the
// table for every later emitter of the same effect.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Particles.h"

class ParticleEffect {
 public:
  // Reads "assets/img/particles/" + fileName from the resource folder. A file
  // that is missing or not a JSON object is reported; its emitters then make
  // no particles.
  explicit ParticleEffect(const std::string& fileName);

  // Merges the overrides (an object; a textureFileName there is a full path
  // of the resource folder) into the table and returns a new emitter, made
  // stopped unless `startNow`. A table the engine refuses gives an emitter
  // without particles and a console message; the table keeps what it had.
  std::unique_ptr<eng::Emitter> createEmitter(const nlohmann::json& overrides = nlohmann::json::object(),
                                              bool startNow = false);

  bool isValid() const { return valid_; }
  const nlohmann::json& params() const { return params_; }

 private:
  nlohmann::json params_ = nlohmann::json::object();
  bool valid_ = false;
};
