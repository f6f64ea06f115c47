#pragma once
// One program per folder: an exclusive advisory lock on a file inside it, held while the object lives.
// The lock belongs to the open file, so the kernel drops it however the process ends (also on
// SIGKILL): a program that died never keeps a later one out. Advisory means only programs that ask
// for it are kept apart, which is all the program's own copies need.

#include "platform/io/Files.h"

#include <string>
#include <string_view>

namespace platform {

class FolderLock {
public:
    enum class State {
        Held,    // this process holds the folder
        Busy,    // another process holds it
        Failed,  // the folder or its lock file could not be opened (failure says why)
    };

    // Makes the folder (and missing parents) when it is not there, opens or creates the lock file
    // `fileName` in it and takes the lock without waiting. Nothing else in the folder is touched, and
    // a busy folder is left exactly as it was (its lock file is only opened).
    static FolderLock take(const std::string& folder, std::string_view fileName);

    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    const IoStatus& failure() const { return failure_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    IoStatus failure_;
};

}  // namespace platform
