#pragma once
// One program per folder: a lock file in the folder, held with flock. The
// kernel releases it when the process ends, however it ends, so a crash never
// leaves a stale lock; programs it starts do not inherit it.
#include <string>

namespace eng {

class FolderLock {
 public:
  enum class State {
    Held,        // this process holds the folder
    InUse,       // another process holds it
    Unavailable  // the lock file cannot be made (the folder is read-only): nothing is known
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock file `name` in `folder` without waiting.
  static FolderLock take(const std::string& folder, const std::string& name);
  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

}  // namespace eng
