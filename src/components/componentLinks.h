#pragma once
// What the shared screen components need from the data and download services,
// as plain functions that start-up fills once those services exist. An unset
// entry means "not available": components then go on without it (no host pet,
// a failed download, no intro).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classes/AssetType.h"

// The fields of a category row that the intro rule reads.
struct IntroCategory {
  std::optional<std::string> course, templateName, postAudio;
};

struct ComponentLinks {
  // The loader's downloadFiles for one code and kind.
  using DoneFn = std::function<void(bool ok)>;
  using ProgressFn = std::function<void(uint64_t expected, uint64_t received)>;
  std::function<void(const std::string& code, AssetType kind, DoneFn done, ProgressFn progress)>
      downloadFiles;
  // The pet ids that the content manifest records as downloaded.
  std::function<std::vector<std::string>()> downloadedWobbetIds;
  // The current child's avatar code.
  std::function<std::optional<std::string>()> currentAvatar;
  // The category row, and the current child's TotalGames for it (nothing
  // when the child has no statistics row for it).
  std::function<std::optional<IntroCategory>(const std::string& categoryCode)> getCategory;
  std::function<std::optional<int64_t>(const std::string& categoryCode)> totalGames;
  // The category codes of each game kind.
  std::function<std::vector<std::string>()> racingGameCategories, basicGameCategories;
};

ComponentLinks& componentLinks();
