// The demo content holds every built-in file the shared components load, in
// a form they can read: pictures, particle parameter files with their
// textures, and sprite sheets whose size fits the frames the sprites expect.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../../tools/demo/componentArt.h"
#include "../../tools/demo/serverTree.h"
#include "base/constants.h"
#include "engine/Display.h"
#include "engine/Files.h"
#include "engine/Particles.h"
#include "engine/Zip.h"
#include "support/TempDir.h"

namespace {

// A sheet the engine reads as `frames` frames of w × h: whole frames, and as
// many rows as the frames fill, counting columns the way the sprite does.
::testing::AssertionResult sheetFits(const std::string& path, int w, int h, int frames) {
  auto img = eng::Image::load(path);
  if (!img) return ::testing::AssertionFailure() << "cannot load " << path;
  const int sw = static_cast<int>(img->naturalWidth()), sh = static_cast<int>(img->naturalHeight());
  if (sw % w || sh % h) return ::testing::AssertionFailure() << path << " is " << sw << " x " << sh;
  const int columns = sw / w, rows = sh / h;
  if (columns * rows < frames || columns * (rows - 1) >= frames)
    return ::testing::AssertionFailure() << path << ": " << columns << " x " << rows << " frames for " << frames;
  return ::testing::AssertionSuccess();
}

TEST(ComponentArt, EveryFileTheComponentsLoadIsThereAndReadable) {
  testsupport::TempDir out;
  const std::string res = out.file("resources"), docs = out.file("documents"), server = out.file("server");
  ASSERT_TRUE(demo::writeComponentArt(res));
  ASSERT_TRUE(demo::writeShippedAssetPack(res));
  const Constants saved = constants();  // the server tree fills the table with the demo addresses
  ASSERT_TRUE(demo::writeServerTree(server));
  // The asset pack is unpacked into the documents folder, as at start-up.
  ASSERT_TRUE(eng::zip::unzip(res + "/exports.zip", docs).ok);

  const Constants& c = constants();
  const auto& d = c.assetsDir;
  for (const std::string& rel :
       {d.general + "close_btn-2.png", d.general + "submit-btn.png", d.menu + "BG.png", d.menu + "BG-Chars.png",
        d.game + "countdown_go.png", d.learningSettings + "Bar.png", d.learningSettings + "Bar-Progress.png",
        d.challenges + "Blip0.png", d.challenges + "Blip5.png",
        // Textures that callers give as overrides or as custom particles.
        d.particles + "star2.png", d.particles + "z.png", d.particles + "qmark1.png", d.particles + "qmark6.png"})
    EXPECT_NE(eng::Image::load(res + "/" + rel), nullptr) << rel;

  EXPECT_TRUE(sheetFits(res + "/" + d.game + "countdown.png", 300, 315, 3));
  EXPECT_TRUE(sheetFits(docs + "/" + c.docPath.sprites + "tap_tap.png", 113, 120, 2));

  for (const char* name : {"lava_flow.json", "star.json", "water_fountain.json", "wdemitter.json", "bubbles.json"}) {
    const auto text = eng::files::readFile(res + "/" + d.particles + name);
    ASSERT_TRUE(text) << name;
    std::string error;
    const auto params = eng::EmitterParams::fromJson(nlohmann::json::parse(*text, nullptr, false), &error);
    ASSERT_TRUE(params) << name << ": " << error;
    EXPECT_GT(params->maxParticles, 0) << name;
    EXPECT_NE(eng::Image::load(res + "/" + d.particles + params->textureFileName), nullptr) << name;
  }

  // The downloaded sets, with the frame counts their sprites read.
  const auto& r = c.remotePaths;
  auto at = [&](const RemoteTemplate& t, const std::string& id) {
    return demo::treePath(server, "http://127.0.0.1:8089/", t.fill(id));
  };
  const auto& w = r.wobbetSprites;
  const auto& a = r.avatarSprites;
  const auto& t = r.turvelSprites;
  const std::string pet = "WOBBET29", avatar = c.avatars.front(), turvel = "TURVEL29";
  const struct {
    std::string path;
    int frames;
  } sheets[] = {
      {at(w.lobbyScreen, pet), 94},    {at(w.racingGame, pet), 84},   {at(w.idle, pet), 37},
      {at(w.speaking, pet), 37},       {at(w.snackGame, pet), 133},   {at(w.giggleLeft, pet), 60},
      {at(a.lobbyScreen, avatar), 94}, {at(a.racingGame, avatar), 84}, {at(a.sprintingGame, avatar), 73},
      {at(t.idle, turvel), 40},        {at(t.sleeping, turvel), 60},  {at(t.squiggle, turvel), 60},
  };
  for (const auto& s : sheets) EXPECT_TRUE(sheetFits(s.path, 258, 258, s.frames));
  constants() = saved;
}

}  // namespace
