#include "scenes/sceneRegistry.h"

#include "scenes/basicGame.h"
#include "scenes/categorySelect.h"
#include "scenes/mainMenu.h"
#include "scenes/transitScenes.h"

void registerScenes(eng::Composer& composer) {
  composer.registerScene("scenes.loading", makeLoadingScene);
  composer.registerScene("scenes.interim", makeInterimScene);
  composer.registerScene("scenes.basicGame", makeBasicGameScene);
  composer.registerScene("scenes.mainMenu", makeMainMenuScene);
  composer.registerScene("scenes.categorySelect", makeCategorySelectScene);
}
