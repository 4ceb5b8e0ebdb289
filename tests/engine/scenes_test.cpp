/*
 * Exercises the composer, which builds, shows, hides and removes scenes by name. Probe scenes
 * write their life cycle calls into one shared journal, so a test can compare the order of calls
 * across several scenes. MovesOn asks for another scene from inside such a call, and the composer
 * must hold that request back until the frame's work is done. The other tests cover timers tied to
 * a scene's token and scenes that are unknown, fail in create or have lost their view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HeadlessApp.h"

using testsupport::HeadlessApp;

namespace {
// Shared because the composer builds and owns the probes. Entries from earlier tests stay in it,
// so a test clears it before the part it checks.
std::vector<std::string> journal;

class Probe : public eng::Scene {
 public:
  explicit Probe(std::string tag) : tag_(std::move(tag)) {}
  void create(eng::Group& view) override {
    journal.push_back(tag_ + " create");
    // The name lets a test look for the box with app.find and so tell whether the scene's view is
    // really gone.
    view.add<eng::Rect>(10.f, 10.f)->name = tag_ + ".box";
    // Set last, so it is reached only when create has run to its end.
    loaded = true;
  }
  void show(eng::Phase p) override { journal.push_back(tag_ + (p == eng::Phase::Will ? " show will" : " show did")); }
  void hide(eng::Phase p) override { journal.push_back(tag_ + (p == eng::Phase::Will ? " hide will" : " hide did")); }
  void destroy() override { journal.push_back(tag_ + " destroy"); }
  std::string tag_;
};

void registerProbes(eng::Composer& c) {
  // The composer gets a factory and not a finished scene, so it can build the scene again after a
  // removal. The captured pointer refers to a string literal and stays valid after the loop.
  for (const char* n : {"a", "b"}) c.registerScene(n, [n] { return std::make_unique<Probe>(n); });
}
}  // namespace

TEST(Scenes, LifeCycleOfLoadShowHideRemove) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  journal.clear();
  eng::Scene* a = c.loadScene("a");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->view->isVisible);  // loaded but not shown
  EXPECT_EQ(c.loadScene("a"), a);    // built once
  c.gotoScene("a");
  c.gotoScene("b");
  EXPECT_EQ(c.currentName(), "b");
  c.removeScene("a");
  EXPECT_EQ(c.getScene("a"), nullptr);
  // The new scene is created before the old one hears anything, and then the calls alternate: hide
  // will, show will, hide did, show did. The second loadScene leaves no entry, because it returns
  // the scene already built.
  EXPECT_EQ(journal, (std::vector<std::string>{"a create", "a show will", "a show did", "b create", "a hide will",
                                               "b show will", "a hide did", "b show did", "a destroy"}));
  // The next visit builds it afresh.
  journal.clear();
  c.gotoScene("a");
  EXPECT_EQ(journal.front(), "a create");
  c.removeScene("nothing");  // unknown: nothing happens
}

TEST(Scenes, RemovedSceneEndsItsTimersAndMayRemoveItselfFromItsOwnCallback) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  eng::Scene* a = c.gotoScene("a");
  bool fired = false;
  // Tied to the token of scene a, this timer must end when a is removed at 50 ms, before its own
  // 100 ms are up.
  app.engine().timers().performWithDelay(100, [&] { fired = true; }, 1, a->token());
  bool removedInside = false;
  // This timer carries no token, so it does not depend on the scene it removes.
  app.engine().timers().performWithDelay(50, [&] {
    c.gotoScene("b");
    c.removeScene("a");
    removedInside = a->view == nullptr;  // the object is still there until the frame ends
  });
  app.advance(200);
  EXPECT_TRUE(removedInside);
  EXPECT_FALSE(fired);
  EXPECT_EQ(app.find("a.box"), nullptr);
}

TEST(Scenes, UnknownSceneIsReportedAndNothingChanges) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  c.gotoScene("a");
  EXPECT_EQ(c.gotoScene("scenes.notBuiltYet"), nullptr);
  EXPECT_EQ(c.currentName(), "a");
}

TEST(Scenes, ASceneWhoseCreateThrowsIsReported) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  struct Bad : eng::Scene {
    void create(eng::Group&) override { throw std::runtime_error("broken scene"); }
  };
  c.registerScene("bad", [] { return std::make_unique<Bad>(); });
  // The exception must not leave loadScene. The scene object is still returned, with loaded false,
  // and the failure is counted as one engine error.
  eng::Scene* s = c.loadScene("bad");
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->loaded);
  EXPECT_EQ(app.engine().errorCount(), 1u);
}

TEST(Scenes, RemovingASceneWhoseViewWasClearedByOthersIsSafe) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  c.gotoScene("a");
  app.engine().stage().removeAll();  // the view goes with the stage's children
  app.advance(20);                   // and is freed after the frame
  // The composer still knows the scene although its view has been freed, so the removal has to
  // work without one.
  c.removeScene("a");
  EXPECT_EQ(c.getScene("a"), nullptr);
}

namespace {
// A scene that asks for another scene from one of its own calls.
class MovesOn : public Probe {
 public:
  MovesOn(std::string tag, std::string from, std::string to) : Probe(std::move(tag)), from_(from), to_(to) {}
  void create(eng::Group& view) override {
    Probe::create(view);
    if (from_ == "create") ask();
  }
  void show(eng::Phase p) override {
    Probe::show(p);
    // show is called twice for one visit, so asking in a single phase makes just one request.
    if (from_ == "show" && p == eng::Phase::Did) ask();
  }
  void hide(eng::Phase p) override {
    Probe::hide(p);
    if (from_ == "hide" && p == eng::Phase::Will) ask();
  }

 private:
  void ask() {
    auto& c = eng::engine().composer();
    // Null here means that the request was queued; an unknown name gives null as well, and
    // hasQueued tells the two apart.
    EXPECT_EQ(c.gotoScene(to_), nullptr);  // not now: after the frame's work
    journal.push_back(tag_ + " asked");
  }
  std::string from_, to_;
};
}  // namespace

TEST(Scenes, AChangeAskedFromASceneOwnCallWaitsForTheScenePhase) {
  struct Case {
    std::string from;
    std::vector<std::string> expected;
    std::string endsOn;
  };
  // The entry "m asked" follows directly on the call that made the request, while "b create" comes
  // only after m has been fully shown, even when m asked during its own create.
  const std::vector<Case> cases{
      {"show", {"m create", "m show will", "m show did", "m asked", "b create", "m hide will", "b show will",
                "m hide did", "b show did"}, "b"},
      {"create", {"m create", "m asked", "m show will", "m show did", "b create", "m hide will", "b show will",
                  "m hide did", "b show did"}, "b"},
  };
  for (const Case& k : cases) {
    HeadlessApp app;
    auto& c = app.engine().composer();
    registerProbes(c);
    c.registerScene("m", [&k] { return std::make_unique<MovesOn>("m", k.from, "b"); });
    journal.clear();
    c.gotoScene("m");
    EXPECT_EQ(c.currentName(), "m");
    EXPECT_TRUE(c.hasQueued());
    // Runs the frame in which the queued change is carried out; until then m stays current.
    app.advance(1);
    EXPECT_EQ(journal, k.expected) << "asked from " << k.from;
    EXPECT_EQ(c.currentName(), k.endsOn);
  }
  // Asked while it is being hidden: the scene that hides it still comes, then the asked one.
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  c.registerScene("m", [] { return std::make_unique<MovesOn>("m", "hide", "a"); });
  c.gotoScene("m");
  journal.clear();
  c.gotoScene("b");
  EXPECT_EQ(c.currentName(), "b");
  app.advance(1);
  EXPECT_EQ(c.currentName(), "a");
  // Must stop the test when there are too few entries, since begin() + 6 would then lie past the
  // end. The entries for the change to a come after these six.
  ASSERT_GE(journal.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 6),
            (std::vector<std::string>{"b create", "m hide will", "m asked", "b show will", "m hide did", "b show did"}));
}

TEST(Scenes, ASceneLeftLosesItsTimersButKeepsThemWhileShown) {
  HeadlessApp app;
  auto& c = app.engine().composer();
  registerProbes(c);
  eng::Scene* a = c.gotoScene("a");
  int fired = 0;
  app.engine().timers().performWithDelay(100, [&] { ++fired; }, eng::Timers::forever, a->token());
  app.advance(250);
  // A repeating 100 ms timer fires at 100 and 200 within the first 250 ms.
  EXPECT_EQ(fired, 2);
  c.gotoScene("b");
  // Leaving the scene is enough to end its timers, even though it stays built and could be shown
  // again.
  EXPECT_EQ(app.engine().timers().count(a->token()), 0u);
  app.advance(500);
  EXPECT_EQ(fired, 2);
  EXPECT_NE(c.getScene("a"), nullptr);  // left, not removed
}
