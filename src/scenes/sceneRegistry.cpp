/*
 * Fills the composer with pairs of a scene name and the function that builds that scene; the
 * factories are handed over as functions and not called here. Scene changes elsewhere pick their
 * target by these exact strings, as when the name form goes to "scenes.avatarSelect" or
 * "scenes.mainMenu", so a name changed here has to change at its callers too. Beside the names,
 * two tour factories are plugged into slots that other classes hold, which keeps the choice of
 * tutorializer class in this place.
 */
#include "scenes/sceneRegistry.h"

#include "scenes/basicGame.h"
#include "scenes/bookViewer.h"
#include "scenes/videoViewer.h"
#include "scenes/categorySelect.h"
#include "scenes/letterTracing.h"
#include "scenes/mainMenu.h"
#include "scenes/racingGame.h"
#include "scenes/racingGameOutro.h"
#include "scenes/rewardGames/dragonChase.h"
#include "scenes/rewardGames/jumpAndSlide.h"
#include "scenes/rewardGames/rockPaperScissors.h"
#include "scenes/parentMenu.h"
#include "scenes/puzzles/puzzleScenes.h"
#include "scenes/appIntro.h"
#include "scenes/avatarSelect.h"
#include "scenes/challengeSegway.h"
#include "scenes/setPlayerName.h"
#include "scenes/transitScenes.h"
#include "scenes/turvelCrunch.h"
#include "scenes/wobbetSnack.h"
#include "scenes/demoSelect.h"
#include "scenes/learningSettingsTour.h"
#include "scenes/mainMenuTour.h"
#include "scenes/wobbetRoom.h"
#include "scenes/wobbetRoomSelect.h"
#include "scenes/rewardGames/dragonBalloons.h"
#include "scenes/rewardGames/hideAndSeek.h"

void registerScenes(eng::Composer& composer) {
  composer.registerScene("scenes.loading", makeLoadingScene);
  composer.registerScene("scenes.interim", makeInterimScene);
  composer.registerScene("scenes.basicGame", makeBasicGameScene);
  composer.registerScene("scenes.mainMenu", makeMainMenuScene);
  composer.registerScene("scenes.categorySelect", makeCategorySelectScene);
  composer.registerScene("scenes.interstitialAd", makeInterstitialAdScene);
  composer.registerScene("scenes.setPlayerName", makeSetPlayerNameScene);
  composer.registerScene("scenes.avatarSelect", makeAvatarSelectScene);
  composer.registerScene("scenes.appIntro", makeAppIntroScene);
  composer.registerScene("scenes.challengeSegway", makeChallengeSegwayScene);
  composer.registerScene("scenes.racingGame", makeRacingGameScene);
  composer.registerScene("scenes.racingGameOutro", makeRacingGameOutroScene);
  composer.registerScene("scenes.bookViewer", makeBookViewerScene);
  composer.registerScene("scenes.videoViewer", makeVideoViewerScene);
  composer.registerScene("scenes.wobbetSnack", makeWobbetSnackScene);
  composer.registerScene("scenes.turvelCrunch", makeTurvelCrunchScene);
  composer.registerScene("scenes.parentMenu", makeParentMenuScene);
  composer.registerScene("scenes.wobbetRoom", makeWobbetRoomScene);
  composer.registerScene("scenes.rewardGames.dragonChase", makeDragonChaseScene);
  composer.registerScene("scenes.rewardGames.jumpAndSlide", makeJumpAndSlideScene);
  // The registered name is shorter than the factory's; a scene change has to use the string as
  // written here.
  composer.registerScene("scenes.rewardGames.rpsGame", makeRockPaperScissorsScene);
  composer.registerScene("scenes.letterTracing", makeLetterTracingScene);
  composer.registerScene("scenes.letterTracingDemo", makeLetterTracingDemoScene);
  composer.registerScene("scenes.letterTracingMaker", makeLetterTracingMakerScene);
  composer.registerScene("scenes.wobbetRoomSelect", makeWobbetRoomSelectScene);
  // The puzzle scenes enter their own names into the same composer.
  registerPuzzleScenes(composer);
  composer.registerScene("scenes.demoSelect", makeDemoSelectScene);
  composer.registerScene("scenes._blank", makeBlankScene);
  composer.registerScene("scenes.testScene", makeTestScene);
  // The call returns a slot by reference and the lambda is stored in it. It captures nothing; the
  // view to explain arrives as an argument when a tour is built.
  learningSettingsTourFactory() = [](eng::Group& view) {
    return std::make_unique<LearningSettingsTutorializer>(view);
  };
  MainMenuScene::tourFactory() = [](MainMenuScene& menu) { return std::make_unique<MainTutorializer>(menu); };
  // These two names come from constants of the game classes, so the registration follows when the
  // constant changes.
  composer.registerScene(DragonBalloonsGame::sceneName, makeDragonBalloonsGame);
  composer.registerScene(HideAndSeekGame::sceneName, makeHideAndSeekGame);
}
