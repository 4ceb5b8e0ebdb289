#pragma once
// The demo server's tree: what the app downloads from the asset and sprite
// servers (question pictures and sounds, speech clips, sprite sheets, the
// ad-serve settings) and newer versions of both archives, so that a second
// start installs an update. Paths follow the app's address templates, filled
// with the demo base addresses.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoContent.h"
#include "chooserContent.h"
#include "componentArt.h"
#include "contentDb.h"
#include "racingArt.h"
#include "roomContent.h"
#include "rewardContentA.h"
#include "rewardContentB.h"
#include "engine/Zip.h"
#include "webPages.h"
#include "lib/sqliteDB.h"
#include "speech.h"
#include "tourContent.h"
#include "wordPictures.h"

namespace demo {

// Where a filled address lands in the server tree ("%20" back to a blank).
std::string treePath(const std::string& serverDir, const std::string& base, const std::string& url);

bool saveJpg(SDL_Surface* s, const std::string& path);

// A picture for a name with no word of its own (book pages, thumbnails): one
// of the picture table's things, chosen by the name, on a card of its colour.
bool writeQuestionPicture(const std::string& path, const std::string& name);

// A video's still: the same pictures as questions, in the 16:9 of a video.
bool writeVideoThumbnail(const std::string& path, const std::string& name);

// A sprite sheet of `frames` frames of size × size in rows of `columns`,
// drawn by the shared sheet painter (the clip art of `art`, or a plain body).
bool writeSpriteSheet(const std::string& path, int frames, int size, int columns, Rgba body,
                      const std::string& label = {}, const std::string& art = {});

struct ServerTreeOptions {
  std::string base = "http://127.0.0.1:8089/";
  int exportVersion = 2;    // newer than the shipped asset pack (1)
  int staticDbVersion = 2;  // newer than the shipped content database (1)
  // Each character gets sheets of its own drawing; otherwise one sheet per
  // animation is drawn and shared (fast, for test fixtures).
  bool distinctCharacters = false;
};

// The words of the app's speech codes: the host's intro, the guide's praise,
// the reward countdowns and reminders, the pets' greetings.
std::string speechLine(const std::string& code);

// The shipped asset pack and its version, for the resource folder.
bool writeShippedAssetPack(const std::string& resDir, int version = 1);

bool writeServerTree(const std::string& serverDir, const ServerTreeOptions& o = {});

}  // namespace demo
