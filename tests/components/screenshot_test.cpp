// Renders one scene with every shared component into a PNG for a person to
// look at; the test prints where the picture is and checks that known parts
// of the pictures have the colours they were drawn with.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/AppServices.h"
#include "componentTestSupport.h"
#include "components/CountDownSprite.h"
#include "components/CustomParticleEmitter.h"
#include "components/HandPointer.h"
#include "components/LoadingWindow.h"
#include "components/MenuAvatarSprite.h"
#include "components/ParentalGate.h"
#include "components/ParticleEffect.h"
#include "components/PromptWindow.h"
#include "components/RepeatingImage.h"
#include "components/RotatingImage.h"
#include "components/SlickProgressBar.h"
#include "components/WobbetCheerleader.h"
#include "components/WobbetMC.h"
#include "engine/Files.h"
#include "engine/RichText.h"
#include "engine/TextField.h"
#include "support/AppFixture.h"
#include "support/fixtures.h"

using testsupport::AppFixture;

namespace {

void expectColour(fixtures::Pixel got, int r, int g, int b, const char* what) {
  EXPECT_NEAR(got.r, r, 10) << what;
  EXPECT_NEAR(got.g, g, 10) << what;
  EXPECT_NEAR(got.b, b, 10) << what;
}

// The samples of a grid over the bounds at which two pictures differ.
std::vector<std::pair<fixtures::Pixel, fixtures::Pixel>> changed(const fixtures::Picture& with,
                                                                 const fixtures::Picture& without,
                                                                 const eng::Bounds& b, int grid = 16) {
  std::vector<std::pair<fixtures::Pixel, fixtures::Pixel>> out;
  for (int i = 0; i < grid; ++i)
    for (int j = 0; j < grid; ++j) {
      const float x = b.xMin + (b.xMax - b.xMin) * (static_cast<float>(i) + 0.5f) / static_cast<float>(grid);
      const float y = b.yMin + (b.yMax - b.yMin) * (static_cast<float>(j) + 0.5f) / static_cast<float>(grid);
      const fixtures::Pixel a = with.at(x, y), c = without.at(x, y);
      if (a.distance(c) > 24) out.push_back({a, c});
    }
  return out;
}

// Each component draws itself where it stands: the picture taken without it
// differs from the one with it inside its bounds.
void expectEachDrawn(testsupport::HeadlessApp& app, const std::string& shot,
                     const std::vector<std::pair<const char*, eng::DisplayObject*>>& components) {
  const fixtures::Picture with(shot);
  ASSERT_TRUE(with.valid());
  for (const auto& [what, obj] : components) {
    obj->isVisible = false;
    const std::string without = shot + ".without.png";
    ASSERT_TRUE(app.screenshot(without));
    obj->isVisible = true;
    EXPECT_FALSE(changed(with, fixtures::Picture(without), obj->contentBounds()).empty()) << what << " is not seen";
  }
}

TEST(ComponentScreenshot, EveryComponentInOneScene) {
  AppFixture app;  // the screenshots draw their own frames
  writeComponentAssets(app.resources(), app.documents());
  const std::string d = app.documents();
  // The downloaded sheets of one pet and one avatar, as the demo server has them.
  auto sheet = [](const std::string& path, int frames, demo::Rgba body, const char* label) {
    demo::writeSheet(path, demo::SheetArt{258, 258, frames, 12, body, label});
  };
  sheet(d + "/assets/sprites/WOBBET29/lobbyScreen.png", 94, {230, 120, 180, 255}, "lobbyScreen");
  sheet(d + "/assets/sprites/WOBBET29/idle.png", 37, {120, 160, 230, 255}, "idle");
  sheet(d + "/assets/sprites/WOBBET29/speaking.png", 37, {90, 200, 140, 255}, "speaking");
  sheet(d + "/assets/sprites/avatarSprites/pig/lobbyScreen.png", 94, {250, 180, 90, 255}, "lobbyScreen");
  demo::writeSolidPng(app.resources() + "/assets/img/general/square_mask.png", 64, 64, {255, 255, 255, 255});

  // Its own layer: the scene views on the stage stay the composer's.
  eng::Group& stage = *app.engine().stage().add<eng::Group>();
  auto* bg = stage.insert(
      std::make_unique<RepeatingImage>("assets/img/menu/BG.png", constants().viewDefs.screen, false));
  bg->update(100);
  auto* cloud = stage.insert(
      std::make_unique<RotatingImage>("assets/img/menu/BG-Chars.png", constants().viewDefs.screen));
  cloud->image()->setScale(0.5f);
  cloud->y = 10;

  auto* pet = stage.insert(WobbetCheerleader::create("WOBBET29"));
  pet->setPosition(120, 200);
  pet->setScale(0.6f);
  auto* mc = stage.insert(WobbetMC::create("WOBBET29"));
  mc->setPosition(300, 200);
  mc->setScale(0.6f);
  mc->isVisible = true;
  mc->talk();
  auto* avatar = stage.insert(MenuAvatarSprite::create(appServices().ctx, "pig"));
  avatar->setPosition(480, 200);
  avatar->setScale(0.6f);
  avatar->grayscale = true;
  avatar->setMask(app.resources() + "/assets/img/general/square_mask.png");
  avatar->maskScaleX = avatar->maskScaleY = 2;
  avatar->maskY = 90;  // the lower part shows, like a gauge
  auto* hand = stage.insert(HandPointer::create());
  hand->setPosition(620, 200);
  hand->point();

  ParticleEffect stars("star.json");
  auto* em = stage.insert(stars.createEmitter({}, true));
  em->setPosition(800, 160);
  CustomParticleEmitter::Options co;
  co.images = {"assets/img/particles/qmark1.png", "assets/img/particles/qmark4.png"};
  co.speed = 30;
  co.angleMin = -120;
  co.angleMax = -60;
  co.emitInterval = 200;
  co.vAlpha = -0.03f;
  auto* qm = stage.insert(std::make_unique<CustomParticleEmitter>(co));
  qm->setPos(880, 330);
  qm->start();

  auto* cd = stage.insert(std::make_unique<CountDownSprite>());
  cd->setPosition(120, 480);
  cd->setScale(0.5f);
  cd->run();

  auto* bar = stage.insert(std::make_unique<SlickProgressBar>(6));
  bar->setPosition(480, 600);
  bar->setProgress(4);
  auto* lw = stage.insert(std::make_unique<LoadingWindow>(appServices().ctx));
  lw->setScale(0.4f);
  lw->setPosition(760, 560);
  lw->isVisible = true;
  lw->fileStatus = {100, 60};
  lw->updateProgress();

  eng::RichTextOptions ro;
  ro.font = app.resources() + "/" + constants().fonts.BPReplayBold;
  ro.fontSize = 26;
  ro.width = 360;
  auto* rich = stage.insert(eng::renderRichText(
      "Enter Name - <span style='color:rgb(1,0.3,0.3);'>Minimum 1 character</span><br>"
      "<span style='font-size:18px;color:rgb(0.6,1,0.6)'>rich text, wrapped to a width</span>",
      ro));
  rich->setPosition(300, 360);
  auto* field = stage.insert(std::make_unique<eng::TextField>(250.f, 50.f, "number"));
  field->setFont(app.resources() + "/" + constants().fonts.VAGRounded, 30);
  field->setPosition(440, 500);
  app.engine().input().setKeyboardFocus(field);
  app.typeText("56");

  app.advance(1200);

  // The windows go on a second picture, since each covers the screen.
  const std::string shot1 = app.resources() + "/components.png";
  ASSERT_TRUE(app.screenshot(shot1));
  std::printf("screenshot: %s\n", shot1.c_str());
  expectEachDrawn(app, shot1,
                  {{"the cloud", cloud}, {"the cheering pet", pet}, {"the talking host", mc}, {"the avatar", avatar},
                   {"the hand", hand}, {"the stars", em}, {"the question marks", qm}, {"the countdown", cd},
                   {"the progress bar", bar}, {"the loading window", lw}, {"the rich text", rich}, {"the field", field}});
  {
    const fixtures::Picture with(shot1);
    // The host talks: its speaking sheet shows, not its idle one.
    mc->isVisible = false;
    ASSERT_TRUE(app.screenshot(shot1 + ".nohost.png"));
    mc->isVisible = true;
    int speaking = 0, idle = 0;
    for (const auto& [p, under] : changed(with, fixtures::Picture(shot1 + ".nohost.png"), mc->contentBounds(), 24)) {
      speaking += p.distance({90, 200, 140, 255}) < 30;
      idle += p.distance({120, 160, 230, 255}) < 30;
    }
    EXPECT_GT(speaking, 0);
    EXPECT_EQ(idle, 0);
    // The avatar in grey, and only its lower part, under the mask.
    avatar->isVisible = false;
    ASSERT_TRUE(app.screenshot(shot1 + ".noavatar.png"));
    avatar->isVisible = true;
    const eng::Bounds ab = avatar->contentBounds();
    const auto grey = changed(with, fixtures::Picture(shot1 + ".noavatar.png"), ab, 24);
    ASSERT_FALSE(grey.empty());
    // Its edges and shadow blend with the sky; the body itself is grey.
    size_t greyOnes = 0;
    for (const auto& sample : grey) {
      const fixtures::Pixel& p = sample.first;
      greyOnes += std::max({std::abs(p.r - p.g), std::abs(p.g - p.b), std::abs(p.r - p.b)}) <= 12;
    }
    EXPECT_GE(greyOnes * 10, grey.size() * 6) << greyOnes << " of " << grey.size();
    const eng::Bounds top{ab.xMin, ab.yMin, ab.xMax, ab.yMin + 0.25f * (ab.yMax - ab.yMin)};
    EXPECT_TRUE(changed(with, fixtures::Picture(shot1 + ".noavatar.png"), top, 12).empty()) << "masked off";
    // Four of six segments filled: the bar's left differs from its right.
    const eng::Bounds bb = bar->contentBounds();
    const float midY = (bb.yMin + bb.yMax) / 2;
    EXPECT_GT(with.at(bb.xMin + 0.1f * (bb.xMax - bb.xMin), midY).distance(with.at(bb.xMin + 0.95f * (bb.xMax - bb.xMin), midY)),
              24);
  }
  // The field's white box, a little right of its text.
  eng::DisplayObject* fieldBox = field->findByName("textField.box");
  ASSERT_NE(fieldBox, nullptr);
  const eng::Bounds fb = fieldBox->contentBounds();
  expectColour(fixtures::pixelAt(shot1, fb.xMax - 20, (fb.yMin + fb.yMax) / 2), 255, 255, 255, "the text field's box");

  stage.removeAll();
  auto* view = stage.add<eng::Group>();
  auto* gate = view->insert(std::make_unique<ParentalGate>(
      appServices().ctx, *view, [](bool) {}, true));
  gate->setScale(0.5f);
  gate->setPosition(240, 160);
  PromptWindow::Options po;
  po.headingText = "No Internet";
  po.subText = "Connect to the internet and try again.";
  po.yesBtnCB = [] {};
  po.noBtnCB = [] {};
  auto* pw = view->insert(std::make_unique<PromptWindow>(po));
  pw->setScale(0.6f);
  pw->setPosition(720, 480);
  pw->isVisible = true;
  app.advance(100);
  const std::string shot2 = app.resources() + "/windows.png";
  ASSERT_TRUE(app.screenshot(shot2));
  std::printf("screenshot: %s\n", shot2.c_str());
  expectEachDrawn(app, shot2, {{"the parental gate", gate}, {"the prompt window", pw}});
  // The prompt's blue box between its texts and its buttons, over the gate.
  eng::DisplayObject* box = pw->findByName("promptWindow.box");
  ASSERT_NE(box, nullptr);
  const eng::Bounds bb = box->contentBounds();
  expectColour(fixtures::pixelAt(shot2, bb.xMin + 30, bb.yMin + 30), 41, 71, 140, "the prompt window's box");
  if (const char* keep = std::getenv("WOBBET_KEEP_SCREENSHOTS")) {
    eng::files::copy(shot1, std::string(keep) + "/components.png");
    eng::files::copy(shot2, std::string(keep) + "/windows.png");
  }
}

}  // namespace
