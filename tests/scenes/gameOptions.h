/*
 * Builds the options values that a GameWorld is made from. A builder only fills in strings and
 * hooks; the files are written later, when the GameWorld constructor calls the hooks. The `files`
 * hook runs before start-up and works on the folder paths it is handed, while `beforeOpen` runs
 * once the services and the child exist but before the scene opens, so work that asks a service
 * belongs there. The list at the end gathers one value per game scene for tests that loop over
 * them.
 */
#pragma once
// How each game scene is opened on the shared game world: its category,
// template and course, and the files it needs besides the common ones.
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "../../tools/demo/DemoContent.h"
#include "../../tools/demo/basicGameArt.h"
#include "../../tools/demo/racingArt.h"
#include "../../tools/demo/serverTree.h"
#include "classes/QuestionService.h"
#include "gameFixture.h"

namespace gametest {

// All four parameters are strings, so swapped arguments still compile: the template comes before
// the course here, but after it in timedGame. Fields not set here keep their defaults, such as
// seed 42, music on and no hooks.
inline GameOptions gameOf(const std::string& scene, const std::string& category, const std::string& templateCode,
                          const std::string& course) {
  GameOptions o;
  o.scene = scene;
  o.category = category;
  o.templateCode = templateCode;
  o.course = course;
  return o;
}

// The category's question sounds on the server, where the loader fetches them.
inline void writeQuestionSounds(GameWorld& w, const std::string& category) {
  // Needs the question service, so call it from `beforeOpen`, not from `files`. A category with no
  // result becomes an empty list: nothing is written and no expectation fails.
  for (const Question& q : appServices().ctx.questionService->getQuestions(category).value_or(std::vector<Question>{})) {
    // A question may have no sound, and the value is dereferenced just below.
    if (!q.questionAudio) continue;
    EXPECT_TRUE(fixtures::writeWav(
        demo::treePath(w.serverRoot(), w.server().url(""), constants().remotePaths.audio.fill(*q.questionAudio)),
        800));
  }
}

// The two-choice game: its pictures, and the category's files on the server.
inline GameOptions basicGame(const std::string& category = "BG101", const std::string& course = "en_read") {
  GameOptions o = gameOf("scenes.basicGame", category, "P3", course);
  o.files = [](const std::string& res, const std::string&, const std::string& serverRoot) {
    EXPECT_TRUE(demo::writeBasicGamePictures(res));
    // The surface belongs to this hook, which must free it once it is saved.
    SDL_Surface* tile = demo::drawBgTile(128);
    demo::savePng(tile, res + "/assets/img/general/bg-tile.png");
    SDL_FreeSurface(tile);
    // The server gives out its root folder at "/", so these files are reached under "/assets".
    EXPECT_TRUE(demo::writeBasicGameServerFiles(serverRoot + "/assets"));
  };
  // The clips of a demo category the basic set does not hold.
  if (!category.starts_with("BG")) o.beforeOpen = [category](GameWorld& w) { writeQuestionSounds(w, category); };
  return o;
}

// The racing game: the track's pictures, the music and the question sounds.
inline GameOptions raceGame(const std::string& category = "10984", const std::string& course = "en_read") {
  GameOptions o = gameOf("scenes.racingGame", category, "R1", course);
  o.files = [](const std::string& res, const std::string&, const std::string&) {
    EXPECT_TRUE(demo::racingArt::writeResourcePictures(res));
    for (const auto& track : constants().musicFiles.racing_tracks)
      EXPECT_TRUE(fixtures::writeWav(res + "/assets/audio/racing-tracks/" + track, 2000));
  };
  // The category is captured by value because the hook runs after this function has returned. The
  // sounds go to the server here because finding their names takes the question service.
  o.beforeOpen = [category](GameWorld& w) { writeQuestionSounds(w, category); };
  return o;
}

// The snack and crunch games, with a pet and its Turvel on the device.
inline GameOptions timedGame(const std::string& scene, const std::string& category, const std::string& course,
                             const std::string& templateCode) {
  // The last two arguments change places on the way to gameOf, which takes the template first.
  GameOptions o = gameOf(scene, category, templateCode, course);
  o.files = [](const std::string& res, const std::string&, const std::string&) {
    const Constants& c = constants();
    fixtures::writePng(res + "/" + c.assetsDir.wobbet_snack + "blank.png", 110, 110, 0xf1c27dffu);
    fixtures::writePng(res + "/" + c.assetsDir.turvel_crunch + "cookie.png", 170, 170, 0xf1c27dffu);
    for (const char* s : {"assets/audio/wobbet-snack/eat.mp3", "assets/audio/wobbet-snack/bgloop.mp3",
                          "assets/audio/racing-tracks/music2.mp3"})
      fixtures::writeWav(res + "/" + s, 300);
  };
  o.beforeOpen = [](GameWorld& w) {
    // The sprite sets and the clips, as a download would have left them.
    const std::string docs = w.app().documents();
    const Constants& c = constants();
    const auto& ws = c.docPath.wobbetSprites;
    // The code filled into the names must be the one GameWorld adds to the manifest, "WOBBET29".
    for (const auto* t : {&ws.racingGame, &ws.lobbyScreen, &ws.speaking, &ws.idle, &ws.snackGame, &ws.giggleLeft})
      fixtures::writePng(docs + "/" + fillTemplate(*t, "WOBBET29"), 258, 258);
    const auto& tv = c.docPath.turvelSprites;
    for (const auto* t : {&tv.idle, &tv.sleeping, &tv.squiggle})
      fixtures::writePng(docs + "/" + fillTemplate(*t, "TURVEL29"), 258, 258);
    // These clips go straight into the documents folder, not onto the server.
    for (const char* clip : {"SNQ1", "SNQ2", "SNQ3", "TCQ1", "TCQ2"})
      fixtures::writeWav(docs + "/" + fillTemplate(c.docPath.audio, clip), 400);
    // GameWorld itself adds only the pet, so the Turvel is added here, under the same code as its
    // sprite files above.
    appServices().ctx.manifestService->add("TURVEL29", ManifestService::Types::turvel, 100);
  };
  return o;
}
inline GameOptions snackGame() { return timedGame("scenes.wobbetSnack", "SN101", "en_read", "E4"); }
inline GameOptions crunchGame() { return timedGame("scenes.turvelCrunch", "TC101", "en_math", "K3"); }

// The jump-and-slide runner's scenery and buttons.
inline void runnerPictures(const std::string& res) {
  const std::string dir = res + "/assets/img/fruity-sprint/";
  EXPECT_TRUE(demo::writeSolidPng(dir + "worlds/fruity/bg.jpg", 1152, 640, {150, 200, 250, 255}));
  EXPECT_TRUE(demo::writeSolidPng(dir + "worlds/fruity/mid.png", 1152, 200, {90, 170, 90, 255}));
  EXPECT_TRUE(demo::writeSolidPng(dir + "worlds/fruity/platform.png", 1152, 36, {150, 100, 60, 255}));
  EXPECT_TRUE(demo::writeSolidPng(dir + "obstacle.png", 120, 100, {120, 115, 125, 255}));
  EXPECT_TRUE(demo::writeSolidPng(dir + "arrow_button.png", 110, 110, {70, 150, 240, 255}));
  EXPECT_TRUE(demo::writeSolidPng(dir + "life.png", 64, 64, {235, 60, 80, 255}));
}

// The runner's pictures and its music.
inline void runnerFiles(const std::string& res) {
  runnerPictures(res);
  for (const auto& track : constants().musicFiles.racing_tracks)
    EXPECT_TRUE(fixtures::writeWav(res + "/assets/audio/racing-tracks/" + track, 2000));
}

// The rock-paper-scissors hands.
inline void rpsPictures(const std::string& res) {
  // Three hands by two sides give six files, from "boy-rock-left.png" to "boy-scissors-right.png".
  for (const char* c : {"rock", "paper", "scissors"})
    for (const char* side : {"left", "right"})
      EXPECT_TRUE(demo::writeSolidPng(res + "/assets/img/rps/hands/boy-" + c + "-" + side + ".png", 300, 140,
                                      {255, 220, 185, 255}));
}

// Replaces any `files` hook already set instead of adding to it, so wrapping basicGame() this way
// would lose its pictures and server files; `beforeOpen` is kept. It takes a plain function
// pointer, so a lambda with captures does not fit.
inline GameOptions withPictures(GameOptions o, void (*pictures)(const std::string&)) {
  o.files = [pictures](const std::string& res, const std::string&, const std::string&) { pictures(res); };
  return o;
}

// Every game scene with the options that open it.
inline std::vector<GameOptions> everyGameScene() {
  // The test for leaving mid-play opens each entry in a world of its own and expects its scene to
  // be still showing after 6000 ms, with no result stored. An entry added here has to meet that
  // too, and bring whatever files its scene needs.
  return {
      basicGame(),
      raceGame(),
      snackGame(),
      crunchGame(),
      gameOf("scenes.puzzles.memoryCardsGame", "BM2", "M2", "en_brn"),
      gameOf("scenes.puzzles.wheresBimblyGame", "BR6", "R6", "en_brn"),
      gameOf("scenes.puzzles.arrowMoveGame", "BR7", "R7", "en_brn"),
      gameOf("scenes.puzzles.gobbleBerryGame", "BB18", "B18", "en_brn"),
      gameOf("scenes.puzzles.missingEmojiGame", "BR10", "R10", "en_brn"),
      gameOf("scenes.puzzles.patternBlitzGame", "BP11", "P11", "en_brn"),
      gameOf("scenes.rewardGames.hideAndSeekGame", "REWARD01", "", "en_rew"),
      withPictures(gameOf("scenes.rewardGames.jumpAndSlide", "REWARD02", "", "en_rew"), runnerFiles),
      gameOf("scenes.rewardGames.dragonChase", "REWARD03", "", "en_rew"),
      gameOf("scenes.rewardGames.dragonBalloons", "REWARD04", "", "en_rew"),
      withPictures(gameOf("scenes.rewardGames.rpsGame", "", "", "en_rew"), rpsPictures),
  };
}

}  // namespace gametest
