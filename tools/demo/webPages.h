#pragma once
// The pages the app shows in its web view: the reader page and the offline
// video page (in the asset pack) and the online video page (on the asset
// server). They report to the app by setting the address's fragment, each
// signal once: "ready", "exit", and progress keys followed by "-" and the
// playing time in seconds (a decimal number).
#include <string>

namespace demo {

std::string readerPageHtml();

// In the asset pack: plays "assets/videos/" + the file name.
std::string offlineVideoPageHtml();
// On the asset server: streams the category's video from the video server.
std::string onlineVideoPageHtml();

}  // namespace demo
