#pragma once
// Folders and files: where the program's data lives, and whole-file operations whose every failure
// carries the failing step, an error code and a reason text (the system's errno and message).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The step of a file operation that failed.
enum class IoStep { None, Open, Read, Write, Sync, Close, Rename, Remove, MakeFolder, Name };

struct IoStatus {
    IoStep step = IoStep::None;
    int code = 0;        // errno of the failing call; -1 when the call gives none
    std::string reason;  // its text; "Unk" when the call gives none

    bool ok() const { return step == IoStep::None; }
    explicit operator bool() const { return ok(); }
    // The status of a failed call, from errno as it stands.
    static IoStatus fromErrno(IoStep step);
    static IoStatus failure(IoStep step, int code, std::string reason);
};

// An open file: closed when it goes out of scope (a close failure there is lost; call close() to see it).
class File {
public:
    enum class Mode {
        Read,    // must exist
        Write,   // created, or truncated when it exists
        Append,  // created when missing; every write goes to the end, nothing earlier is touched
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static File open(const std::string& path, Mode mode, IoStatus& status);

    bool isOpen() const { return fd_ >= 0; }
    // Reads to the end. More than `maxBytes` is a failed read (EFBIG): nothing beyond the limit is
    // kept, so a file of any size costs at most that much memory.
    IoStatus readAll(std::string& out, std::size_t maxBytes = std::string::npos);
    IoStatus write(std::string_view data);
    // Flushes the file's data to the disk.
    IoStatus sync();
    IoStatus close();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

namespace files {

// The calls below that reach the disk, as a test that watches them sees them: each is told just
// before the system call it names is made.
enum class Call {
    Open,        // a file opened to read
    Create,      // a file opened to write (created, or truncated) or to append
    Write,       // bytes written to an open file
    Sync,        // a file's or a folder's data flushed
    Rename,      // a name moved over another
    Link,        // a second name made for a file
    Remove,      // a name removed
    MakeFolder,  // a folder made
    Look,        // a name looked up, or a folder listed
};
// Told of every file call of this process (nothing when null, the default), with the path it names;
// a write or flush of an open File names none (its open came before). For tests only, set while no
// other thread uses files: one that stops the process at a chosen call shows what the disk holds when
// a program dies there.
using CallWatcher = void (*)(Call call, const std::string& path);
void setCallWatcher(CallWatcher watcher);

// The whole text of a file; nothing when it cannot be opened or read, or holds more than `maxBytes`
// (status says why).
std::optional<std::string> read(const std::string& path, IoStatus* status = nullptr,
                                std::size_t maxBytes = std::string::npos);
// Replaces the file's contents; with `sync` the data is on the disk when this answers.
IoStatus write(const std::string& path, std::string_view data, bool sync = false);
// Adds the data at the end of the file (created when missing); what it held before stays as it was.
IoStatus append(const std::string& path, std::string_view data);
// Renames `from` to `to`, replacing `to` in one step: a reader sees the old or the new file, never
// a mix. With `sync` the folder of `to` is flushed so the rename survives a crash.
IoStatus rename(const std::string& from, const std::string& to, bool sync = false);
// Writes to a side file (path + "-new"), flushes it and renames it over the file.
IoStatus writeAtomically(const std::string& path, std::string_view data);
IoStatus remove(const std::string& path);
bool exists(const std::string& path);
bool isFolder(const std::string& path);
// Whether files can be made in the folder, tried by making one: ok, or why not (missing, not a folder,
// not writable, a disk that refuses writes).
IoStatus writableFolder(const std::string& path);
IoStatus syncFile(const std::string& path);
IoStatus syncFolder(const std::string& path);
// Creates the folder and every missing parent; an existing folder is no failure.
IoStatus makeFolders(const std::string& path);
// Copies a file byte for byte, replacing the target.
IoStatus copy(const std::string& from, const std::string& to);
// Puts the file as it is now at `to` in one step (through `to` + "-new"): a second name for the same
// file where the file system has them, else a flushed copy. A later rename over `from` leaves `to`
// holding the old file; a change made in place of `from` would reach it too, so callers replace,
// never rewrite, the file they keep.
IoStatus keepCopy(const std::string& from, const std::string& to);
// When the file's contents last changed, in seconds since the epoch; nothing when it is missing.
std::optional<double> modifiedTime(const std::string& path);
// The names of the entries of a folder (no "." or ".."); empty when it cannot be read.
std::vector<std::string> list(const std::string& folder);
// The folder part of a path ("a/b/c.txt" -> "a/b"; "c.txt" -> ".").
std::string parent(const std::string& path);
// The path a "file://" address names, its query and fragment cut off and its escapes decoded; none
// when it is not such an address, an escape is malformed or the path would hold a NUL.
std::optional<std::string> pathOfFileUrl(std::string_view url);

}  // namespace files

enum class Folder { Resource, Documents, Temporary, Caches };

// The folders' names as the program's records write them: "ResourceDirectory", "DocumentsDirectory",
// "TemporaryDirectory", "CachesDirectory".
std::string_view folderName(Folder folder);
std::optional<Folder> folderFromName(std::string_view name);

struct FolderOptions {
    // Read-only game data. Empty: found by resourceCandidates().
    std::string resourceDir;
    // Empty: $ZAVRU_DOCUMENTS, else $XDG_DATA_HOME/zavru, else ~/.local/share/zavru.
    // The home folder ~ is $HOME, else the account's home in the password database.
    std::string documentsDir;
    // Empty: $XDG_CACHE_HOME/zavru, else ~/.cache/zavru.
    std::string cachesDir;
    // Empty: the folder "tmp" in the documents folder.
    std::string temporaryDir;
    // Where the build tree keeps the game data: the last place the resource folder is looked for.
    std::string sourceDir;
};

// The program's four folders. Documents, temporary and caches folders are created on first use;
// the resource folder is never written.
class Folders {
public:
    explicit Folders(FolderOptions options = {});

    // The folder's path, created first when it is a writable one. A folder that cannot be created
    // is answered all the same: the file operations in it then report the failure.
    const std::string& path(Folder folder);
    // The folder's path, nothing created.
    const std::string& location(Folder folder) const { return dirs_[static_cast<int>(folder)]; }
    // Why files cannot be made in a writable folder (ok when they can): the real failure of its
    // creation (a parent that may not be written, a file in the way...), the want of a home folder,
    // or what keeps the existing folder from being written.
    IoStatus usable(Folder folder);
    // The path of `name` inside the folder. A name that is absolute or climbs out of its folder
    // ("..") is refused: mv::Error.
    std::string path(std::string_view name, Folder base);

    // Where a resource folder is looked for, in order: beside the program, the install prefix's
    // share/zavru, the source tree. A folder counts when it holds "assets".
    static std::string findResourceFolder(const std::string& programDir, const std::string& sourceDir);
    // The folder of the running program (from /proc/self/exe); empty when unknown.
    static std::string programFolder();

private:
    std::string dirs_[4];
    bool made_[4] = {false, false, false, false};
    IoStatus makeFailure_[4];
    // Set when a folder's place depends on a home folder that neither $HOME nor the password
    // database gives: such a folder is a path no one can create, and this says why.
    std::string noHome_[4];
};

}  // namespace platform
