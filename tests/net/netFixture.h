/*
 * Builds an engine, a loopback server and the network services in dependency order, publishing the
 * services to each other through one AppContext. The constructor runs frames until user data is
 * ready, and only then makes the manifest service, the downloader and the loader. The question
 * service does not exist until a test calls makeContentDb, which writes a database file and then
 * connects the service to it. Tests drive the asynchronous work by running frames with waitFor.
 */
#pragma once
// A headless engine with the network services wired as start-up wires them,
// every base address pointing at a loopback server the test controls.
#include <memory>
#include <string>

#include "base/Settings.h"
#include "base/constants.h"
#include "base/AppContext.h"
#include "classes/LFDownloader.h"
#include "classes/Loader.h"
#include "classes/ManifestService.h"
#include "base/PersistentData.h"
#include "classes/QuestionService.h"
#include "classes/UserDataService.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "lib/sqliteDB.h"
#include "support/HeadlessApp.h"
#include "support/LoopbackServer.h"

namespace nettest {

struct NetFixture {
  // Comes before http, which is built from its engine. Members are destroyed in reverse order, so
  // the engine and the server outlast the services below.
  testsupport::HeadlessApp app;
  testsupport::LoopbackServer server;
  eng::Http http{app.engine()};
  RunState pd;
  AppContext links;
  std::unique_ptr<UserDataService> users;
  std::unique_ptr<ManifestService> manifest;
  std::unique_ptr<QuestionService> questions;
  std::unique_ptr<LFDownloader> lf;
  std::unique_ptr<Loader> loader;

  NetFixture() {
    Settings s = testsupport::settingsFor(server);
    // The addresses have to point at the loopback server before any service is built that could
    // read them.
    initConstants(s, app.engine());
    eng::HttpTimeouts t;
    // Short limits, so that a stalled transfer does not hold a test up for long.
    t.connectMs = 2000;
    t.lowSpeedSeconds = 1;
    http.setDefaultTimeouts(t);
    links.persistentData = &pd;
    links.usePlatformOf(app.engine());
    users = std::make_unique<UserDataService>(links);
    links.userDataService = users.get();
    // init reports through a callback, so frames must run before the services below can rely on
    // the user data.
    bool ready = false;
    users->init([&] { ready = true; });
    app.runUntil([&] { return ready; });
    manifest = std::make_unique<ManifestService>(links);
    links.manifestService = manifest.get();
    lf = std::make_unique<LFDownloader>(app.engine(), http, links);
    loader = std::make_unique<Loader>(app.engine(), http, links, lf.get());
  }
  // The loader was given a plain pointer to lf, so it has to go first.
  ~NetFixture() {
    loader.reset();
    lf.reset();
  }

  std::string doc(const std::string& rel) const { return app.documents() + "/" + rel; }
  bool present(const std::string& rel) const { return eng::files::isFile(doc(rel)); }

  // A content database with the categories and questions given as SQL values.
  void makeContentDb(const std::string& inserts) {
    db::Database d;
    d.open(doc("static.db"), db::Database::Mode::ReadWriteCreate);
    // The inserts run in the same script, after the tables exist. Call this once per fixture: the
    // CREATE TABLE statements fail on tables that are already there.
    d.execScript(
        "CREATE TABLE Category (CategoryCode TEXT, Title TEXT, Course TEXT, Subject TEXT, Type TEXT, "
        "Template TEXT, Video TEXT, Thumbnail TEXT, Descriptor TEXT, PreAudio TEXT, PostAudio TEXT, "
        "\"Order\" INTEGER, Released INTEGER, OrderRules INTEGER, Prepackaged INTEGER, "
        "StandardHighScore REAL, StandardLowScore REAL);"
        "CREATE TABLE Question (QuestionID INTEGER, CategoryCode TEXT, QuestionText TEXT, QuestionGraphic TEXT, "
        "QuestionAudio TEXT, AnswerText TEXT, AnswerGraphic TEXT, DistractorText TEXT, DistractorGraphic TEXT);"
        "CREATE TABLE Inventory (InventoryID TEXT, InventorySlot TEXT, InventoryCategory TEXT, DisplayName TEXT, "
        "Description TEXT, Audio TEXT, \"Order\" INTEGER);" +
        inserts);
    // Closed before the service connects, so that it opens a finished file.
    d.close();
    questions = std::make_unique<QuestionService>(links);
    links.questionService = questions.get();
    questions->connectDB();
  }

  // Runs frames until the callback has come (or a minute of app time).
  template <class Pred>
  bool waitFor(Pred p, double ms = 60000) {
    return app.runUntil(p, ms);
  }
};

}  // namespace nettest
