#pragma once
// The room reward kinds of a pet room: the folder of each room item and its
// variant files in the order a tap cycles them. Header-only, so the demo
// content generator draws exactly the files the room asks for.
#include <algorithm>
#include <string>
#include <vector>

namespace roomKinds {

struct Kind {
  const char* kind;    // the part of the inventory id after "_"
  const char* folder;  // below the room folder
};

// The eleven room items (the flying Turvel, kind "turvel", has no variants).
inline const std::vector<Kind>& items() {
  static const std::vector<Kind> k = {{"wall", "wall"},
                                      {"daysetting", "wall_window"},
                                      {"curtain", "curtain"},
                                      {"lamp", "lamp"},
                                      {"tv", "tv"},
                                      {"rug", "rug"},
                                      {"turvelpod", "turvelpod"},
                                      {"bookshelf", "bookshelf"},
                                      {"couch", "couch"},
                                      {"wobbetchair", "wobbetchair"},
                                      {"partylight", "partylight"}};
  return k;
}

// prefix 1..n suffix in the text order of the names (1, 10, 11, ..., 2, 20, 3, ...).
inline std::vector<std::string> textOrder(const std::string& prefix, int n, const std::string& suffix) {
  std::vector<std::string> numbers;
  for (int i = 1; i <= n; ++i) numbers.push_back(std::to_string(i));
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> out;
  for (const auto& s : numbers) out.push_back(prefix + s + suffix);
  return out;
}

// The variant files of a folder in cycling order.
inline std::vector<std::string> variantFiles(const std::string& folder) {
  if (folder == "wall") return textOrder("walls", 20, ".jpg");
  if (folder == "wall_window") return {"wall_window2.jpg", "wall_window3.jpg"};
  if (folder == "tv") return {"tv1.png", "tv_blank.png"};
  if (folder == "bookshelf") return textOrder("bookshelf", 5, ".png");
  if (folder == "wobbetchair") return textOrder("wobbetchair", 10, ".png");
  if (folder == "turvelpod") return textOrder("turvel_pod", 20, ".png");
  if (folder == "partylight") return textOrder("party_lights", 20, ".png");
  if (folder == "curtain" || folder == "lamp" || folder == "rug" || folder == "couch")
    return textOrder(folder, 20, ".png");
  return {};
}

}  // namespace roomKinds
