/*
 * Turns a JSON parameter table into engine emitters. The constructor reads the table once, and
 * each createEmitter call lays its overrides over it and keeps the result if the engine accepts
 * it. Emitters therefore depend on the order of earlier calls.
 */
#include "components/ParticleEffect.h"

#include <cstdio>

#include "base/constants.h"
#include "engine/Engine.h"
#include "engine/Files.h"
#include "lib/jsonInput.h"

ParticleEffect::ParticleEffect(const std::string& fileName) {
  const std::string folder = constants().assetsDir.particles;
  const std::string path = eng::engine().resourcePath(folder + fileName);
  const auto text = eng::files::readFile(path);
  if (!text) {
    std::fprintf(stderr, "[ParticleEffect] cannot read \"%s\"\n", path.c_str());
    return;
  }
  // A parse failure becomes a null value, so the object test below catches both bad JSON and a
  // wrong top-level type.
  nlohmann::json j = jsonInput::parse(*text).value_or(nlohmann::json());
  if (!j.is_object()) {
    std::fprintf(stderr, "[ParticleEffect] \"%s\" is not a parameter table\n", path.c_str());
    return;
  }
  if (auto it = j.find("textureFileName"); it != j.end() && it->is_string())
    *it = folder + it->get<std::string>();
  params_ = std::move(j);
  valid_ = true;
}

std::unique_ptr<eng::Emitter> ParticleEffect::createEmitter(const nlohmann::json& overrides, bool startNow) {
  nlohmann::json merged = params_;
  // The merge is by top-level key: a nested value in the overrides replaces the old one whole.
  if (overrides.is_object())
    for (auto it = overrides.begin(); it != overrides.end(); ++it) merged[it.key()] = it.value();
  std::string why;
  auto p = eng::EmitterParams::fromJson(merged, &why);
  if (!p) {
    std::fprintf(stderr, "[ParticleEffect] overrides refused: %s\n", why.c_str());
    // Refused overrides are dropped, and the emitter is made from the last accepted table.
    p = eng::EmitterParams::fromJson(params_, &why);
  } else {
    params_ = std::move(merged);  // overrides persist into later emitters
  }
  if (!p || !valid_) {
    eng::EmitterParams none;
    none.maxParticles = 0;
    return std::make_unique<eng::Emitter>(none, std::string(), false);
  }
  const std::string texture = p->textureFileName.empty() ? std::string() : eng::engine().resourcePath(p->textureFileName);
  return std::make_unique<eng::Emitter>(*p, texture, startNow);
}
