#pragma once
// The whole demo content set, as make_demo writes it: the resource folder,
// the demo server's tree and the settings file, with the list of files the
// app loads on its first screens, so the generator and its test check the
// same thing.

#include <string>
#include <vector>

#include "DemoContent.h"
#include "basicGameArt.h"
#include "bookMedia.h"
#include "componentArt.h"
#include "contentDb.h"
#include "fonts.h"
#include "menuArt.h"
#include "parentArt.h"
#include "profileArt.h"
#include "puzzleArt.h"
#include "roomContent.h"
#include "rewardContentA.h"
#include "rewardContentB.h"
#include "serverTree.h"
#include "snackCrunchArt.h"
#include "speech.h"
#include "tourContent.h"
#include "tracingContent.h"

namespace demo {

// The resource folder: pictures, fonts, sounds, both databases, the asset
// pack. The shipped content database and asset pack carry `revision` as
// their version; the server's are one newer.
bool writeDemoResourceFolder(const std::string& res, int revision = 1);

// The demo server's tree: downloads, newer archives (`revision` + 1), books and videos.
bool writeDemoServerFolder(const std::string& server, bool distinctCharacters, int revision = 1);

// A self-signed certificate for 127.0.0.1, for the demo server's HTTPS port.
bool writeDemoCertificate(const std::string& dir);

bool writeDemoSettings(const std::string& out, int port = 8089);

// The resource files the first screens load (entry screen, name form, avatar
// chooser, main menu, a two-choice game, the result screen), relative to the
// resource folder.
std::vector<std::string> firstScreenFiles();

// Whether a file is there and reads as what its name says: a picture decodes,
// a sound decodes (MP3 or WAV), a font opens, an archive or database is not empty.
bool decodes(const std::string& path);

// Names every file of `files` (under `root`) that is missing or does not decode.
std::vector<std::string> unreadableFiles(const std::string& root, const std::vector<std::string>& files);

}  // namespace demo
