/*
 * Takes an exclusive flock on a file in a folder and ties it to an object that can be moved but
 * not copied. The open descriptor is the lock: closing it releases the folder, so exactly one
 * object may own it at a time.
 */
#include "engine/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace eng {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::Unavailable)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    // A lock already held here is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Unavailable);
  }
  return *this;
}

FolderLock FolderLock::take(const std::string& folder, const std::string& name) {
  FolderLock lock;
  // Close-on-exec: a child program (the web view host) must not keep the folder after we end.
  const int fd = ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return lock;
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // errno is read before close, which may change it. Only EWOULDBLOCK proves that someone else
    // has the lock; other errors stay Unavailable.
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) lock.state_ = State::InUse;
    return lock;
  }
  lock.fd_ = fd;
  lock.state_ = State::Held;
  return lock;
}

}  // namespace eng
