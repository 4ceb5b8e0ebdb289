// The intro host, the start countdown and the particle and scrolling
// components the game scenes build on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "componentTestSupport.h"
#include "components/CountDownSprite.h"
#include "components/CustomParticleEmitter.h"
#include "components/ParticleEffect.h"
#include "components/RepeatingImage.h"
#include "components/TutorialMC.h"
#include "engine/Files.h"
#include "support/AppFixture.h"

using testsupport::AppFixture;

namespace {

// The component links are global and the tests put lambdas in them that capture locals by
// reference, so they are cleared here before the next test can call one.
struct App : AppFixture {
  App() { writeComponentAssets(resources(), documents()); }
  ~App() { componentLinks() = {}; }
};

// The second fact cuts the intro off at 2 and the third at 10, so 1 and 9 are the last values that
// still let it play. A code wins over the category's own clip: basic carries PA1, yet SAP92 is
// expected. Q77 ignores both limits, as its row has 50 and 10.
TEST(TutorialMC, IntroRuleTable) {
  using F = TutorialMC::IntroFacts;
  const IntroCategory basic{"en_math", "P3", "PA1"}, racing{"en_read", "r2", "PA2"}, puzzle{"en_brn", "M1", "PA3"},
      puzzleNoAudio{"en_brn", "R6", std::nullopt};
  struct Case {
    F facts;
    std::optional<std::string> code;
    std::optional<std::string> clip;
  } cases[] = {
      {{basic, std::nullopt, 0}, "SAP92", "SAP92"},  // first play
      {{basic, 1, 3}, "SAP92", "SAP92"},             // second play
      {{basic, 2, 3}, "SAP92", std::nullopt},        // third play: no intro
      {{basic, std::nullopt, 10}, "SAP92", std::nullopt},  // 10 games of the kind in all
      {{racing, 0, 9}, std::nullopt, "PA2"},               // no code: PostAudio
      {{puzzle, std::nullopt, 0}, std::nullopt, "PA3"},
      {{puzzle, 1, 0}, std::nullopt, "PA3"},
      {{puzzle, 2, 0}, std::nullopt, std::nullopt},
      {{puzzleNoAudio, std::nullopt, 0}, std::nullopt, std::nullopt},
      {{puzzle, 50, 10}, "Q77", "Q77"},  // a question clip always plays
      {{std::nullopt, std::nullopt, 0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TutorialMC::introClip(c.facts, c.code), c.clip)
        << (c.facts.category ? *c.facts.category->templateName : "none");
}

TEST(TutorialMC, NoDownloadedPetMeansNoHostAndTheGameGoesOn) {
  App app;
  componentLinks().downloadedWobbetIds = [] { return std::vector<std::string>{}; };
  TutorialMC mc(std::nullopt, "SAP92", false, {});
  EXPECT_EQ(mc.wobbetMC, nullptr);
  EXPECT_EQ(mc.insertHost(app.engine().stage()), nullptr);
  int loaded = 0, ran = 0;
  // Both callbacks must come even without a host, and before load and run return, since no time is
  // advanced here. A game waiting on either would otherwise never start.
  mc.load([&] { ++loaded; });
  mc.run([&] { ++ran; });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(ran, 1);
}

TEST(TutorialMC, ClipPlaysAndTheCallbackComesWhileTheHostShrinks) {
  App app;
  // The clip lasts 800 ms, which sets the checks below: at 700 ms the callback must not have come,
  // and it must come within the 500 ms after that.
  fixtures::writeWav(app.documents() + "/assets/audio/speech-audio/SAP92.mp3", 800);
  std::optional<AssetType> askedKind;
  componentLinks().downloadedWobbetIds = [] { return std::vector<std::string>{"WOBBET29"}; };
  componentLinks().downloadFiles = [&](const std::string&, AssetType kind, ComponentLinks::DoneFn d,
                                       ComponentLinks::ProgressFn) {
    askedKind = kind;
    // Answering inside the call lets load finish at once, so the test can expect its callback
    // without advancing time.
    d(true);
  };
  // With no pet id given, the host is picked from the downloaded ids, and the list holds just one,
  // so the choice is certain.
  TutorialMC mc(std::nullopt, "SAP92", false, {});
  ASSERT_NE(mc.insertHost(app.engine().stage()), nullptr);
  EXPECT_EQ(*mc.petId, "WOBBET29");
  bool loaded = false, done = false;
  mc.load([&] { loaded = true; });
  EXPECT_TRUE(loaded);
  EXPECT_EQ(askedKind, AssetType::speechAudio);
  ASSERT_TRUE(mc.audioObj);
  mc.run([&] { done = true; });
  EXPECT_EQ(mc.wobbetMC->sequence(), "speaking");
  app.advance(700);
  EXPECT_FALSE(done);
  ASSERT_TRUE(app.runUntil([&] { return done; }, 500));
  EXPECT_EQ(mc.wobbetMC->sequence(), "idle");
  EXPECT_TRUE(mc.wobbetMC->isVisible);  // still popping out
  app.advance(350);
  EXPECT_FALSE(mc.wobbetMC->isVisible);
}

TEST(TutorialMC, FailedDownloadLeavesNoIntro) {
  App app;
  componentLinks().downloadFiles = [](const std::string&, AssetType, ComponentLinks::DoneFn d,
                                      ComponentLinks::ProgressFn) { d(false); };
  TutorialMC mc("WOBBET29", "Q1", true, {});
  mc.insertHost(app.engine().stage());
  int calls = 0;
  mc.load([&] { ++calls; });
  mc.run([&] { ++calls; });
  // One call comes from load and one from run: a failed download drops the intro but still lets
  // the caller go on.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(mc.wobbetMC->isVisible);
}

TEST(CountDownSprite, DigitsEverySecondThenGoThenFade) {
  App app;
  auto* cd = app.engine().stage().insert(std::make_unique<CountDownSprite>());
  EXPECT_FALSE(cd->countSprite()->isVisible);
  cd->run();
  // The go picture's alpha is checked while it is hidden too, so it has to stay at 1 until its
  // turn. At 3800 ms it is faded out but still marked visible, because the fade changes the alpha
  // alone.
  struct Check {
    double atMs;
    int digitFrame;  // 0: the count is hidden
    bool go;
    float goAlpha;
  } checks[] = {{100, 1, false, 1}, {1100, 2, false, 1}, {2100, 3, false, 1},
                {3050, 0, true, 1}, {3600, 0, true, 0.5f}, {3800, 0, true, 0}};
  double now = 0;
  for (const Check& c : checks) {
    // The table holds times since the start, while advance takes a step, so the time already
    // passed is subtracted: from 100 to 1100 it advances 1000.
    app.advance(c.atMs - now);
    now = c.atMs;
    EXPECT_EQ(cd->countSprite()->isVisible, c.digitFrame != 0) << c.atMs;
    if (c.digitFrame) {
      EXPECT_EQ(cd->countSprite()->sheetFrame(), c.digitFrame) << c.atMs;
    }
    EXPECT_EQ(cd->goImage()->isVisible, c.go) << c.atMs;
    EXPECT_NEAR(cd->goImage()->alpha, c.goAlpha, 0.1) << c.atMs;
  }
}

TEST(ParticleEffect, OverridesPersistIntoLaterEmitters) {
  App app;
  // This replaces the demo's file with known values, and has to be written before the effect is
  // built from it.
  eng::files::writeFile(app.resources() + "/assets/img/particles/bubbles.json",
                        R"({"maxParticles": 50, "speed": 80, "particleLifespan": 2, "textureFileName": "bubble.png"})");
  ParticleEffect fx("bubbles.json");
  ASSERT_TRUE(fx.isValid());
  auto first = fx.createEmitter({{"maxParticles", 10}, {"speed", 30}, {"particleLifespan", 1.2}});
  // Speed and lifespan are left out on purpose: 30 and 1.2 must carry over from the first call
  // instead of falling back to the file's 80 and 2.
  auto second = fx.createEmitter({{"textureFileName", "assets/img/particles/z.png"}, {"maxParticles", 3}});
  EXPECT_EQ(second->params().maxParticles, 3);
  EXPECT_EQ(second->params().speed, 30);
  EXPECT_EQ(second->params().particleLifespan, 1.2);
  // The first emitter keeps its own texture after the second call overrides it. The file's bare
  // name is looked up in the particles folder, while the override is a path from the resources
  // folder.
  EXPECT_EQ(first->texturePath(), app.resources() + "/assets/img/particles/bubble.png");
  EXPECT_EQ(second->texturePath(), app.resources() + "/assets/img/particles/z.png");
  auto refused = fx.createEmitter({{"speed", "fast"}});  // refused: the table keeps what it had
  EXPECT_EQ(refused->params().speed, 30);
  EXPECT_FALSE(refused->isEmitting());
  ParticleEffect missing("none.json");
  EXPECT_FALSE(missing.isValid());
  // A missing file still gives an emitter, one with room for no particles, so callers need no null
  // check.
  EXPECT_EQ(missing.createEmitter()->params().maxParticles, 0);
}

TEST(CustomParticleEmitter, FadingParticleIsGoneAfter556Frames) {
  App app;
  CustomParticleEmitter::Options o;
  o.images = {"assets/img/particles/qmark1.png"};
  o.speed = 0;
  // Each move applies 0.06 of the rate, so the alpha falls by 0.03 * 0.06 = 0.0018. After 555
  // moves 0.001 is left, and the 556th takes it below zero.
  o.vAlpha = -0.03f;
  o.emitInterval = 100000;
  o.startingPoolSizePerImage = 1;
  auto* em = app.engine().stage().insert(std::make_unique<CustomParticleEmitter>(o));
  em->setPos(400, 300);
  em->emit();
  for (int i = 0; i < 555; ++i) em->move();
  EXPECT_EQ(em->activeCount(), 1);
  em->move();
  EXPECT_EQ(em->activeCount(), 0);
}

TEST(CustomParticleEmitter, StartPauseStartKeepsOneMoverAndOneTimer) {
  App app;
  CustomParticleEmitter::Options o;
  o.images = {"assets/img/particles/qmark1.png"};
  o.speed = 30;
  o.angleMin = -90;
  o.angleMax = -90;
  o.emitInterval = 700;
  o.startingPoolSizePerImage = 60;
  auto* em = app.engine().stage().insert(std::make_unique<CustomParticleEmitter>(o));
  em->setPos(400, 600);
  // Counted before the start, so that the check after the restart sees just the timers the emitter
  // added.
  const size_t timers = app.engine().timers().count();
  em->start();
  app.advance(750);
  ASSERT_EQ(em->activeCount(), 1);
  float y0 = 0;
  for (const auto& p : em->pool()) {
    if (p.isActive) y0 = p.image->y;
  }
  em->pause();
  em->start();
  EXPECT_EQ(app.engine().timers().count(), timers + 1);
  float moved = 0;
  // The position is read again because the particle may have moved since y0 was taken. The frame
  // that follows is measured from here: 30 * 0.06 = 1.8 upwards, where a second mover would make
  // it 3.6.
  for (const auto& p : em->pool()) {
    if (p.isActive) moved = p.image->y;
  }
  app.advance(1000.0 / 60);
  for (const auto& p : em->pool()) {
    if (p.isActive) {
      EXPECT_NEAR(p.image->y, moved - 30 * 0.06f, 1e-3);  // one step a frame, not two
    }
  }
  EXPECT_LE(moved, y0);  // it went on moving through the pause
  // A minute at one particle every 700 ms makes about 85, more than the 60 in the pool, so the
  // size holds only if finished particles are used again.
  app.advance(60000);
  EXPECT_EQ(em->pool().size(), 60u);  // never grows while they die faster than they come
}

TEST(RepeatingImage, CopiesAlwaysAbut) {
  App app;
  const Constants::ViewRect screen = constants().viewDefs.screen;
  auto* bg = app.engine().stage().insert(
      std::make_unique<RepeatingImage>("assets/img/game/countdown_go.png", screen, false));
  const float W = bg->scaledSize.width;
  // The steps run from half a unit to three whole widths, so a single update may carry a copy past
  // more than its own length. Position carries over from one step size to the next, which lets any
  // drift add up over the 300 updates.
  for (float d : {4.f, 4.f, 250.f, W + 37.f, 3.f * W, 0.5f}) {
    for (int i = 0; i < 50; ++i) {
      bg->update(d);
      // Either copy may be the leading one after a wrap, hence the absolute distance. More than W
      // would show a gap between them, less an overlap.
      ASSERT_NEAR(std::fabs(bg->first()->x - bg->second()->x), W, 1e-2) << d;
    }
  }
}

}  // namespace
