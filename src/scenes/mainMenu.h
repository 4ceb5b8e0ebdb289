#pragma once
// "scenes.mainMenu": the home screen. The next daily challenge with the
// progress board, the course bar, the hall of fame, the child's avatar on its
// podium, the parents' entry behind the gate and the prompts of a critical
// download error.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scenes.h"

namespace eng {
class Group;
class Image;
class DisplayObject;
class ScrollView;
}  // namespace eng
class ChallengeProgressIndicator;
class HallOfFameViewer;
class PromptWindow;

class MainMenuScene : public eng::Scene {
 public:
  // The screen's objects that the main-menu tour drives.
  struct TutorialElems {
    eng::Group* playGroup = nullptr;
    eng::Image* playChallengeBtn = nullptr;
    ChallengeProgressIndicator* challengeProgressIndicator = nullptr;
    eng::Image* logo = nullptr;
    eng::DisplayObject* avatarSprite = nullptr;
    eng::Group* avatarGroup = nullptr;
    float orgScaleX = 1, orgScaleY = 1;  // the avatar group's layout scale
    HallOfFameViewer* hof = nullptr;
    eng::ScrollView* bottomPanel = nullptr;
    std::vector<eng::Image*> categoryBtns;
    // Added by the tour.
    ChallengeProgressIndicator* tutorialCPI = nullptr;
    eng::Group* hofTutorial = nullptr;
  };

  // The main-menu tour: made at the end of create (it decides there whether
  // it plays and prepares the screen), run at the end of the "did" phase of
  // show. It lives with the screen: destroy ends its timers and callbacks.
  class Tour {
   public:
    virtual ~Tour() = default;
    virtual void run() = 0;
  };
  using TourFactory = std::function<std::unique_ptr<Tour>(MainMenuScene&)>;
  // Unset, the menu plays no tour.
  static TourFactory& tourFactory();

  void create(eng::Group& view) override;
  void show(eng::Phase phase) override;
  void destroy() override;

  bool isInteractionEnabled = true;
  // Set while the tour plays: no tap acts, whatever the prompts do to
  // isInteractionEnabled meanwhile.
  bool isTourRunning = false;
  bool acceptsTaps() const { return isInteractionEnabled && !isTourRunning; }
  TutorialElems tutorialElems;
  Tour* tour() const { return tour_.get(); }
  // Whether one of the screen's prompts is open.
  bool isPromptOpen() const;

  // Opens a closable parental gate over the screen; passed leads to the parent area.
  void showParentGate(std::function<void()> onNotPassed = {});
  void goToNameSelect();
  void goToAvatarSelect();

  // The prompts of the critical download error, by error type.
  PromptWindow* downloadPrompt() const { return downloadPrompt_; }
  PromptWindow* offlinePrompt() const { return offlinePrompt_; }
  PromptWindow* onlinePrompt() const { return onlinePrompt_; }

  // The course bar: icon, and what the icon writes into selectedCategory.
  struct CourseEntry {
    const char* icon;
    const char* course;  // nullptr: the pet chooser, nothing written
    const char* courseTitle;
    const char* subject;  // nullptr: none
  };
  static const std::vector<CourseEntry>& courseBar();

 private:
  void createTopPanel();
  void createBottomPanel();
  void createHoF();
  void createPlayBlock();
  void createAvatarSprite();
  void createPrompts();
  // An OK prompt; with `second` a second button that closes it and runs
  // `second` past the parental gate.
  void addPrompt(PromptWindow*& slot, const char* name, const std::string& heading, const std::string& text,
                 const std::string& secondLabel = {}, std::function<void()> second = {});
  void tapCourse(const CourseEntry& entry);
  void tapPlay();
  void promptOk(PromptWindow* prompt);
  void enableLater();
  void gateThen(std::function<void()> onPassed, std::function<void()> onNotPassed = {});

  eng::Group* root_ = nullptr;
  eng::Group* topBar_ = nullptr;
  eng::Group* bottomBar_ = nullptr;
  PromptWindow* downloadPrompt_ = nullptr;
  PromptWindow* offlinePrompt_ = nullptr;
  PromptWindow* onlinePrompt_ = nullptr;
  PromptWindow* nothingPrompt_ = nullptr;  // made when first needed
  std::string defaultDownloadHeading_, defaultDownloadText_;
  std::unique_ptr<Tour> tour_;
};

std::unique_ptr<eng::Scene> makeMainMenuScene();
