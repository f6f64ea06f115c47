#include "platform/io/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

FolderLock FolderLock::take(const std::string& folder, std::string_view fileName) {
    FolderLock lock;
    if (IoStatus made = files::makeFolders(folder); !made.ok()) {
        lock.failure_ = std::move(made);
        return lock;
    }
    const std::string path = folder + "/" + std::string(fileName);
    // Read-only is enough for flock, so a lock file left by someone else's write rights still works.
    // Close-on-exec: a browser or helper started by the program must not keep the folder after it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        lock.failure_ = IoStatus::fromErrno(IoStep::Open);
        return lock;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int code = errno;
        lock.failure_ = IoStatus::fromErrno(IoStep::Open);
        ::close(fd);
        lock.state_ = code == EWOULDBLOCK ? State::Busy : State::Failed;
        return lock;
    }
    lock.fd_ = fd;
    lock.state_ = State::Held;
    return lock;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the open file drops the lock
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::Failed)),
      failure_(std::move(other.failure_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::Failed);
        failure_ = std::move(other.failure_);
    }
    return *this;
}

}  // namespace platform
