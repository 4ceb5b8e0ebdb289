#pragma once
// The modal "Downloading Files" window with a progress bar, shown while a
// character's sprite sheets are fetched.
#include <cstdint>
#include <functional>
#include <string>

#include "classes/AssetType.h"
#include "engine/Display.h"

class LoadingWindow : public eng::Group {
 public:
  LoadingWindow();  // hidden
  // Empties the bar and asks the loader for the files of the code and kind.
  void downloadFiles(const std::string& code, AssetType kind, std::function<void(bool ok)> callback);
  void updateProgress();

  struct FileStatus {
    uint64_t totalSize = 0, totalProgress = 0;
  } fileStatus;
  eng::Rect* fillBar() const { return fill_; }

 private:
  eng::Rect* fill_ = nullptr;
};
