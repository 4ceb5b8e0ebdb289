/*
 * Builds the folder that a demo web server hands out, with a file at the place of each address it
 * fills in, and also the asset pack that ships in the resource folder. writeServerTree first sets
 * the app's constants to the demo addresses, since the path templates come from them. It then
 * writes the archives, reads the names back out of the content database it has just made, and
 * writes a picture or clip for each. Sprite sheets are queued as jobs and drawn in parallel at the
 * end. A running ok flag skips the steps chained after a failure, while the work folder is still
 * removed.
 */
#include "serverTree.h"

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/Settings.h"
#include "base/constants.h"
#include "engine/Files.h"
#include "engine/Zip.h"

namespace demo {

std::string treePath(const std::string& serverDir, const std::string& base, const std::string& url) {
  std::string rel = url.substr(base.size());
  std::string out;
  for (size_t i = 0; i < rel.size(); ++i) {
    // A percent sign counts as an escape only when two characters follow it; nearer the end it is
    // copied as it stands. The two characters must be hex digits, because std::stoi throws when it
    // finds none.
    if (rel[i] == '%' && i + 2 < rel.size()) {
      out += static_cast<char>(std::stoi(rel.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rel[i];
    }
  }
  return serverDir + "/" + out;
}

// A colour of its own for each name, so pictures tell apart.
static Rgba colourOf(const std::string& name, uint8_t alpha = 255) {
  // The hash depends on the bytes of the name alone, so a name keeps its colour from run to run.
  // Unsigned overflow simply wraps.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // Each channel takes a different part of the hash and lands between 90 and 239, which fits a
  // byte and avoids very dark or fully white cards.
  return {static_cast<uint8_t>(90 + h % 150), static_cast<uint8_t>(90 + (h >> 8) % 150),
          static_cast<uint8_t>(90 + (h >> 16) % 150), alpha};
}

// The surface stays the caller's to free. A null surface or a parent folder that can't be made
// returns false without a message; only a failed save prints one. The 85 is the JPEG quality.
bool saveJpg(SDL_Surface* s, const std::string& path) {
  if (!s || !ensureParent(path)) return false;
  if (IMG_SaveJPG(s, path.c_str(), 85) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

// The thing a name is drawn as: the same one for the same name.
static const char* pictureThingFor(const std::string& name) {
  static const char* things[] = {"apple", "ball", "duck", "cake", "train", "bear", "strawberry", "pear"};
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // The 8 must match the number of entries in the list above: a larger modulus would read past its
  // end, and a smaller one would never pick the last things.
  return things[h % 8];
}

bool writeQuestionPicture(const std::string& path, const std::string& name) {
  return writeWordPicture(path, pictureThingFor(name), 256, 256, lighten(colourOf(name), 0.7f));
}

bool writeVideoThumbnail(const std::string& path, const std::string& name) {
  return writeWordPicture(path, pictureThingFor(name), 320, 180, lighten(colourOf(name), 0.5f));
}

bool writeSpriteSheet(const std::string& path, int frames, int size, int columns, Rgba body,
                      const std::string& label, const std::string& art) {
  return writeSheet(path, SheetArt{size, size, frames, columns, body, label, art});
}

// The same sheet for many characters: one file on disk, linked where it can be.
static bool linkOrCopy(const std::string& from, const std::string& to) {
  if (!ensureParent(to)) return false;
  std::error_code ec;
  // The old file goes first because a hard link can't be made over an existing name. An error here
  // is overwritten by the link call's own result, which alone decides whether to fall back to a
  // copy, as when the two paths are on different file systems.
  std::filesystem::remove(to, ec);
  std::filesystem::create_hard_link(from, to, ec);
  return !ec || eng::files::copy(from, to);
}

// Names of the content that the app fetches one by one.
struct DownloadNames {
  // Sets drop repeated names and keep them sorted, so each file is written once and in the same
  // order every time.
  std::set<std::string> pictures, questionSounds, speech;
  std::map<std::string, std::string> pictureWords, soundWords;  // what each picture shows, each clip says
};

std::string speechLine(const std::string& code) {
  static const std::map<std::string, std::string> lines = {
      {"SAP92", "Let's play!"},
      {"SE14", "Great job!"}, {"SE31", "Well done!"}, {"SE32", "You did it!"}, {"SE33", "Super!"},
      {"SE34", "Fantastic!"}, {"SE35", "Brilliant work!"}, {"SE44", "Hooray! Great playing!"},
      {"SAP12", "Tap the big button to play your next game!"},
      {"SAP13", "Just one more game, then a reward game!"},
      {"SAP14", "Two more games, then a reward game!"},
      {"SAP15", "Three more games, then a reward game!"},
      {"SAP16", "One more game, and you get a new pet!"},
      {"SAP17", "Two more games, and you get a new pet!"},
      {"SAP18", "Three more games, and you get a new pet!"},
      {"SAP19", "One more game, and your pet gets a present!"},
      {"SAP20", "Two more games, and your pet gets a present!"},
      {"SAP21", "Three more games, and your pet gets a present!"},
      {"SAP30", "Hello! I am Pip."}, {"SAP31", "Hello! I am Momo."}, {"SAP32", "Hello! I am Zuzu."},
      {"SAP33", "Hello! I am Tiko."}, {"SAP34", "Hello! I am Bobo."}, {"SAP35", "Hello! I am Lulu."},
      {"SAP36", "Hello! I am Fizz."}, {"SAP37", "Hello! I am Nori."},
      {"SAP40", "Let's play!"}, {"SAP41", "Get ready!"}, {"SAP42", "Here we go!"},
  };
  // An exact code wins over the prefix rule below. So "SAP12" gets its own line, "SAP51" gets the
  // line for the prefix "SAP5", and an unknown code such as "SE99" falls through to "Let's play!".
  const auto it = lines.find(code);
  if (it != lines.end()) return it->second;
  if (code.rfind("SAP5", 0) == 0) return "Good playing! Let's do another one.";
  return "Let's play!";
}

static DownloadNames downloadNames(const std::string& contentDb) {
  DownloadNames n;
  db::Database d;
  // A database that can't be opened gives empty lists, without even the speech names that come
  // from the constants.
  if (!d.open(contentDb, db::Database::Mode::ReadOnly)) return n;
  // Only a value that is a single name passes: null, empty text, anything holding "#(" and comma
  // lists are left out. Callers rely on this check before they dereference the column's value.
  auto plain = [](const std::optional<std::string>& v) {
    return v && !v->empty() && v->find("#(") == std::string::npos && v->find(',') == std::string::npos;
  };
  for (const auto& r : d.query("SELECT QuestionText, QuestionGraphic, QuestionAudio, AnswerText, AnswerGraphic, "
                               "DistractorText, DistractorGraphic FROM Question")) {
    auto text = [&](const char* col) { return r.text(col).value_or(""); };
    // A question's picture shows its answer; an answer's picture shows its own text.
    const std::pair<const char*, const char*> shows[] = {
        {"QuestionGraphic", "AnswerText"}, {"AnswerGraphic", "AnswerText"}, {"DistractorGraphic", "DistractorText"}};
    for (auto [col, word] : shows)
      if (plain(r.text(col))) {
        n.pictures.insert(*r.text(col));
        // emplace keeps the first word found, so when several questions share one picture, the
        // first row read decides what it shows. The clips' words below follow the same rule.
        n.pictureWords.emplace(*r.text(col), text(word));
      }
    if (plain(r.text("QuestionAudio"))) {
      n.questionSounds.insert(*r.text("QuestionAudio"));
      n.soundWords.emplace(*r.text("QuestionAudio"),
                           questionWords(text("QuestionText"), text("AnswerText"), text("AnswerGraphic")));
    }
  }
  // Splits a field into codes at each bar or full stop: "SE14|SE31.SE32" gives three. The bar
  // added to the end flushes the last code, and empty pieces, as from "||", are dropped.
  auto speechList = [&](const std::optional<std::string>& v) {
    if (!v) return;
    std::string cur;
    for (char c : *v + "|") {
      if (c == '|' || c == '.') {
        if (!cur.empty()) n.speech.insert(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
  };
  for (const auto& r : d.query("SELECT PreAudio, PostAudio FROM Category")) {
    speechList(r.text("PreAudio"));
    speechList(r.text("PostAudio"));
  }
  for (const auto& r : d.query("SELECT Audio FROM Inventory")) speechList(r.text("Audio"));
  // These codes come from the app's constants rather than the database, so initConstants has to
  // run before this function does.
  const auto& a = constants().challenges.audios;
  for (const auto* list : {&a.rewardGameCountdowns, &a.wobbetRewardCountdowns, &a.roomRewardCountdowns, &a.greatJob})
    n.speech.insert(list->begin(), list->end());
  n.speech.insert(a.reminder);
  n.speech.insert(a.leftRightAnswerGamesIntro);
  return n;
}

// The asset pack of a version: a note of its version under "assets/" and the
// built-in pictures that are read from the documents folder (the hand's sheet).
static bool writeAssetPack(const std::string& archive, const std::string& work, int version) {
  const std::string note = work + "/pack-note.txt";
  bool ok = writeText(note, "demo asset pack, version " + std::to_string(version) + "\n");
  std::vector<eng::zip::ArchiveEntry> entries = writePackArt(work, ok);
  for (const auto& e : racingArt::writeWorlds(ok)) entries.push_back(e);
  for (const auto& e : tourContent::writePackFiles(work, ok)) entries.push_back(e);
  for (const auto& e : room::writePackRoomSpeech(work, media().real, ok)) entries.push_back(e);
  for (const auto& e : writeHouses(work, ok)) entries.push_back(e);
  for (const auto& e : rewardContentA::writePackArt(work, ok)) entries.push_back(e);
  for (const auto& e : rewardContentB::writePackArt(work, ok)) entries.push_back(e);
  entries.push_back({"assets/demo/pack-note.txt", note});
  // The pages of the web view: the reader page and the offline video page.
  ok = ok && writeText(work + "/reader.html", readerPageHtml()) &&
       writeText(work + "/offline_viewer.html", offlineVideoPageHtml());
  entries.push_back({constants().docPath.readerPage, work + "/reader.html"});
  entries.push_back({constants().docPath.offlineVideoPage, work + "/offline_viewer.html"});
  return ok && ensureParent(archive) && eng::zip::createArchive(archive, entries);
}

bool writeShippedAssetPack(const std::string& resDir, int version) {
  const std::string work = resDir + "/.pack-work";
  // The version file comes last in the chain, so a new version number is never written beside a
  // pack that failed. The work folder is removed either way.
  bool ok = eng::files::createFolders(work) && writeAssetPack(resDir + "/exports.zip", work, version) &&
            writeText(resDir + "/assets/export-version.txt", std::to_string(version) + "\n");
  eng::files::remove(work);
  return ok;
}

bool writeServerTree(const std::string& serverDir, const ServerTreeOptions& o) {
  // The app's own templates, filled with the demo addresses.
  Settings s;
  // Paths are appended straight to the base, so it must end with a slash.
  s.apiURL = o.base + "api/v2/";
  s.assetServer = o.base + "assets/";
  s.spriteServer = o.base + "sprites/";
  s.videoServer = o.base + "videos/";
  s.bookStorageServer = o.base + "books/";
  s.bookService = o.base + "book-service/";
  // This must come before constants() is read, as every template used below, in the pack and in
  // downloadNames takes its addresses from there.
  initConstants(s, 0.0, 0.0);
  const Constants& c = constants();
  const auto& r = c.remotePaths;
  auto at = [&](const std::string& url) { return treePath(serverDir, o.base, url); };
  auto staticFile = [&](const std::string& name) { return at(r.staticFilesPath.fill(name)); };

  // Beside the tree, under its own name: trees written at once never share it.
  const std::string work = serverDir + ".tree-work";
  bool ok = eng::files::createFolders(work);

  // Newer archives and their versions, and the ad-serve settings.
  ok = ok && writeAssetPack(staticFile("exports.zip"), work, o.exportVersion);
  ok = ok && writeText(staticFile("export-version.txt"), std::to_string(o.exportVersion) + "\n");
  ContentOptions newer;
  newer.extraCategories = 2;  // the update shows as two more racing games
  // The unzipped database stays in the work folder because downloadNames opens it again further
  // down.
  ok = ok && writeContentDatabase(work + "/static.db", newer) &&
       zipSingle(staticFile("static.db.zip"), "static.db", work + "/static.db");
  ok = ok && writeText(staticFile("staticdb-version.txt"), std::to_string(o.staticDbVersion) + "\n");
  ok = ok && writeText(staticFile("adConfig.json"),
                       R"({"video": {"show": true, "type": "banner"}, "book": {"show": true},)"
                       R"( "showInterstitial": true, "interstitialFrequency": 5})"
                       "\n");

  ok = ok && writeText(at(r.videoViewerPage.address()), onlineVideoPageHtml());

  // Pictures and sounds named by the content (the newer database names more).
  const DownloadNames names = downloadNames(work + "/static.db");
  for (const auto& p : names.pictures) {
    const auto w = names.pictureWords.find(p);
    // A picture with a known, non-empty word shows that word; otherwise its thing and card colour
    // are picked from the file name, so it still gets a picture.
    ok = ok && (w != names.pictureWords.end() && !w->second.empty() ? writeWordPicture(at(r.questionImg.fill(p)), w->second)
                                                                    : writeQuestionPicture(at(r.questionImg.fill(p)), p));
  }
  // Steps the first value of each clip's note by 20, from 330 for the first up to 550 for the
  // twelfth; the thirteenth starts again at 330.
  int tone = 0;
  for (const auto& a : names.questionSounds)
    ok = ok && writeClip(at(r.audio.fill(a)), names.soundWords.at(a), {Note{330.0 + 20 * (tone++ % 12), 400}});
  for (const auto& a : names.speech)
    ok = ok && writeClip(at(r.speechAudio.fill(a)), speechLine(a), {Note{500, 150}, Note{0, 80}, Note{620, 250}});

  // Sprite sheets: each character's clip art (see the picture table), drawn
  // for every animation; or, for fixtures, one drawing per animation shared.
  struct Sheet {
    // Points into the constants, so they must not be set up again until the jobs have run.
    const RemoteTemplate* tmpl;
    int frames;
    const char* name;  // the animation
  };
  std::vector<std::function<bool()>> jobs;
  auto sheets = [&](const std::vector<Sheet>& list, const std::vector<std::string>& ids, const std::string& kind,
                    auto artOf) {
    int n = 0;
    for (const Sheet& sh : list) {
      // The number restarts at 1 for each call, and the kind keeps the groups apart: "pet1" and
      // "avatar1" get separate colours and master files. All characters of a kind share the body
      // colour of an animation.
      const Rgba body = colourOf(kind + std::to_string(++n));
      if (o.distinctCharacters) {
        for (const auto& id : ids)
          jobs.push_back([=, &at] { return writeSpriteSheet(at(sh.tmpl->fill(id)), sh.frames, 258, 12, body, sh.name, artOf(id)); });
        continue;
      }
      const std::string master = serverDir + "/sprites/.masters/" + kind + std::to_string(n) + ".png";
      // Drawing and linking sit in one job because the master has to be complete before it is
      // linked, and jobs may run side by side. The job copies the sheet, the ids and the path, but
      // holds at by reference, so it must finish before writeServerTree returns. The ids can't be
      // empty here, since the first one chooses the art.
      jobs.push_back([=, &at] {
        if (!writeSpriteSheet(master, sh.frames, 258, 12, body, sh.name, artOf(ids.front()))) return false;
        for (const auto& id : ids)
          if (!linkOrCopy(master, at(sh.tmpl->fill(id)))) return false;
        return true;
      });
    }
  };
  const auto& w = r.wobbetSprites;
  std::vector<std::string> pets(petIds().begin(), petIds().end());
  auto petArt = [](const std::string& id) { return "pet." + id; };
  // Frame counts as the sprites read them; idle and speaking match, so the
  // host can switch between them at the same frame.
  sheets({{&w.racingGame, 84, "racingGame"}, {&w.lobbyScreen, 94, "lobbyScreen"}, {&w.speaking, 37, "speaking"},
          {&w.idle, 37, "idle"}, {&w.snackGame, 133, "snackGame"}, {&w.giggleLeft, 60, "giggleLeft"}},
         pets, "pet", petArt);
  const auto& av = r.avatarSprites;
  auto avatarArt = [](const std::string& id) { return "avatar." + id; };
  sheets({{&av.racingGame, 84, "racingGame"}, {&av.lobbyScreen, 94, "lobbyScreen"},
          {&av.sprintingGame, 73, "sprintingGame"}},
         c.avatars, "avatar", avatarArt);
  const auto& t = r.turvelSprites;
  std::vector<std::string> turvels;  // each pet's id with "WOBBET" as "TURVEL"
  // Drops the six letters of "WOBBET" and keeps the rest, so "WOBBET3" would become "TURVEL3". An
  // id shorter than six characters would throw.
  for (const auto& p : pets) turvels.push_back("TURVEL" + p.substr(6));
  sheets({{&t.idle, 40, "idle"}, {&t.sleeping, 60, "sleeping"}, {&t.squiggle, 60, "squiggle"}}, turvels, "turvel",
         [](const std::string&) { return std::string("turvel"); });
  // Nothing has been drawn up to here, only queued; after an earlier failure the whole batch is
  // skipped.
  ok = ok && runParallel(jobs);

  eng::files::remove(work);
  if (!ok) std::fprintf(stderr, "demo: could not write the server tree into %s\n", serverDir.c_str());
  return ok;
}

}  // namespace demo
