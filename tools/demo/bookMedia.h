#pragma once
// The demo server's books and videos: for every book of the demo catalogue
// the book service's page list, the page pictures, sounds, highlight and
// lip-sync timings and the thumbnails; for every video a small file and its
// thumbnail. Paths follow the app's address templates.
#include <string>
#include <vector>

#include "DemoContent.h"
#include "fonts.h"
#include "serverTree.h"
#include "speech.h"

namespace demo {

bool writeBooksAndVideos(const std::string& serverDir, const std::string& base = "http://127.0.0.1:8089/");

}  // namespace demo
