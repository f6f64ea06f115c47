/*
 * Does file work through POSIX calls, with outcomes reported as IoStatus values, and settles where
 * the program's folders lie. File owns one descriptor, and the functions in files either drive a
 * File or call the system directly, telling an optional process-wide watcher about calls as they
 * go. Whole-file replacement goes through a side name that is renamed into place. Folders fixes
 * its paths in the constructor but creates a folder only when its path is first asked for, and
 * usable tells whether it can be written.
 */
#include "platform/io/Files.h"

#include "platform/core/Value.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Shared by the whole process and read without a lock, so set it while no other thread does file
// work; null turns watching off.
files::CallWatcher callWatcher = nullptr;
const std::string noPath;

// Runs ahead of the system call, so the watcher hears of attempts that then fail. Writes and syncs
// on an open File pass no path, because File does not keep one.
inline void watch(files::Call call, const std::string& path = noPath) {
    if (callWatcher) callWatcher(call, path);
}

}  // namespace

IoStatus IoStatus::fromErrno(IoStep step) {
    // Read before anything else can overwrite errno. A failure that set no errno gets code -1, so
    // it does not carry the code 0.
    const int code = errno;
    if (code == 0) return failure(step, -1, "Unk");
    return failure(step, code, std::strerror(code));
}

IoStatus IoStatus::failure(IoStep step, int code, std::string reason) {
    IoStatus s;
    s.step = step;
    s.code = code;
    s.reason = std::move(reason);
    return s;
}

File::~File() {
    // A failure to close is lost here; whoever needs to know calls close() first, which leaves
    // nothing for the destructor.
    if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::open(const std::string& path, Mode mode, IoStatus& status) {
    // Write empties an existing file as soon as it opens, so its old content is gone even if the
    // writing then fails; writeAtomically avoids that.
    const int flags = mode == Mode::Read    ? O_RDONLY
                      : mode == Mode::Write ? (O_WRONLY | O_CREAT | O_TRUNC)
                                            : (O_WRONLY | O_CREAT | O_APPEND);
    watch(mode == Mode::Read ? files::Call::Open : files::Call::Create, path);
    // O_CLOEXEC keeps the descriptor out of programs started later. The 0644 matters only when the
    // file is created, and the umask narrows it.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        status = IoStatus::fromErrno(IoStep::Open);
        return File();
    }
    struct stat st {};
    // The system lets a folder be opened for reading and fails only at the first read; this moves
    // the error to the open. For writing, the open itself refuses a folder.
    if (mode == Mode::Read && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        status = IoStatus::failure(IoStep::Open, EISDIR, std::strerror(EISDIR));
        return File();
    }
    status = {};
    return File(fd);
}

IoStatus File::readAll(std::string& out, std::size_t maxBytes) {
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            return IoStatus::fromErrno(IoStep::Read);
        }
        // The subtraction cannot wrap, because out never grows past maxBytes. With a limit of
        // 20000, a first block of 16384 leaves 3616, and a next block of 4000 is refused; a file
        // of exactly 20000 bytes passes.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
            out.clear();
            return IoStatus::failure(IoStep::Read, EFBIG,
                                     "larger than " + std::to_string(maxBytes) + " bytes");
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

IoStatus File::write(std::string_view data) {
    // The system may take only part of the data: if 4 of 10 bytes are written, the next round
    // offers the other 6. An interrupted call is repeated, and empty data makes no call.
    while (!data.empty()) {
        watch(files::Call::Write);
        const ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return IoStatus::fromErrno(IoStep::Write);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

IoStatus File::sync() {
    watch(files::Call::Sync);
    if (::fsync(fd_) != 0) return IoStatus::fromErrno(IoStep::Sync);
    return {};
}

IoStatus File::close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor does not close the number again after a failure,
    // when it may already belong to another file. A second close() does nothing and succeeds.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return IoStatus::fromErrno(IoStep::Close);
    return {};
}

namespace files {

void setCallWatcher(CallWatcher watcher) {
    callWatcher = watcher;
}

std::optional<std::string> read(const std::string& path, IoStatus* status, std::size_t maxBytes) {
    IoStatus s;
    File f = File::open(path, File::Mode::Read, s);
    std::string text;
    if (s.ok()) s = f.readAll(text, maxBytes);
    if (s.ok()) s = f.close();
    // Taken before s is moved into the caller's status. An empty file gives an empty string, not
    // nullopt.
    const bool ok = s.ok();
    if (status) *status = std::move(s);
    if (!ok) return std::nullopt;
    return text;
}

IoStatus write(const std::string& path, std::string_view data, bool sync) {
    IoStatus s;
    File f = File::open(path, File::Mode::Write, s);
    if (!s.ok()) return s;
    s = f.write(data);
    if (s.ok() && sync) s = f.sync();
    // Closed whether or not the writing worked. The first failure is the one reported, and a close
    // can bring up a write error of its own.
    IoStatus closed = f.close();
    return s.ok() ? closed : s;
}

IoStatus append(const std::string& path, std::string_view data) {
    IoStatus s;
    File f = File::open(path, File::Mode::Append, s);
    if (!s.ok()) return s;
    s = f.write(data);
    IoStatus closed = f.close();
    return s.ok() ? closed : s;
}

IoStatus rename(const std::string& from, const std::string& to, bool sync) {
    watch(Call::Rename, to);
    if (::rename(from.c_str(), to.c_str()) != 0) return IoStatus::fromErrno(IoStep::Rename);
    // Flushing the folder makes the new name survive a power cut. If that flush fails, the rename
    // has still happened, so an error here does not mean the old file is in place.
    return sync ? syncFolder(parent(to)) : IoStatus{};
}

IoStatus writeAtomically(const std::string& path, std::string_view data) {
    // The side file lies in the same folder, so the rename stays on one file system and swaps the
    // content in one step. It is flushed first, or a crash could leave the final name on
    // incomplete content. If the write fails, the file at path is untouched, and the next attempt
    // overwrites the side file.
    const std::string side = path + "-new";
    IoStatus s = write(side, data, true);
    if (!s.ok()) return s;
    return rename(side, path, true);
}

IoStatus remove(const std::string& path) {
    watch(Call::Remove, path);
    if (::unlink(path.c_str()) != 0) return IoStatus::fromErrno(IoStep::Remove);
    return {};
}

bool exists(const std::string& path) {
    watch(Call::Look, path);
    struct stat st {};
    // stat follows symbolic links, so a link to nothing counts as absent, as does a path that
    // cannot be reached.
    return ::stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    watch(Call::Look, path);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

IoStatus writableFolder(const std::string& path) {
    watch(Call::Look, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return IoStatus::fromErrno(IoStep::Open);
    if (!S_ISDIR(st.st_mode)) return IoStatus::failure(IoStep::Open, ENOTDIR, std::strerror(ENOTDIR));
    // Adding a file to a folder takes both write and search permission on it.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return IoStatus::fromErrno(IoStep::Open);
    // The permissions can allow what the disk refuses (one the kernel made read-only after an error):
    // only making a file tells. A file without a name leaves nothing behind, whatever happens next.
    int fd = ::open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Kernels that do not know O_TMPFILE can answer EISDIR or EINVAL, and file systems without it
    // EOPNOTSUPP. Other errors, such as a full or read-only disk, are the answer itself and skip
    // the second attempt.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without such files: a named one, removed at once.
        const std::string probe = path + "/.writable-" + std::to_string(::getpid());
        watch(Call::Create, probe);
        fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            watch(Call::Remove, probe);
            ::unlink(probe.c_str());
        }
    }
    if (fd < 0) return IoStatus::fromErrno(IoStep::Open);
    ::close(fd);
    return {};
}

IoStatus syncFile(const std::string& path) {
    watch(Call::Sync, path);
    // fsync works on the file, not on the descriptor's own writes, so a read-only one also flushes
    // what was written through others.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return IoStatus::fromErrno(IoStep::Open);
    IoStatus s;
    if (::fsync(fd) != 0) s = IoStatus::fromErrno(IoStep::Sync);
    ::close(fd);
    return s;
}

IoStatus syncFolder(const std::string& path) {
    watch(Call::Sync, path);
    // A folder's names are flushed through the folder itself; syncing a file does not promise that
    // its entry is on the disk.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return IoStatus::fromErrno(IoStep::Open);
    IoStatus s;
    if (::fsync(fd) != 0) s = IoStatus::fromErrno(IoStep::Sync);
    ::close(fd);
    return s;
}

IoStatus makeFolders(const std::string& path) {
    if (path.empty()) return IoStatus::failure(IoStep::MakeFolder, ENOENT, std::strerror(ENOENT));
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 passes over a leading slash: "/a/b" makes "/a", then, with no
        // slash left, the whole "/a/b", and the loop ends.
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        watch(Call::MakeFolder, part);
        if (::mkdir(part.c_str(), 0755) != 0) {
            // An existing folder may answer other than EEXIST (a read-only disk, say): only a
            // part that is not there as a folder stops the walk, with the failure that stopped it.
            const IoStatus s = IoStatus::fromErrno(IoStep::MakeFolder);
            if (s.code != EEXIST && !isFolder(part)) return s;
        }
    }
    // EEXIST also comes back when a plain file has the name, so the last part is checked to be a
    // folder.
    if (!isFolder(path)) return IoStatus::failure(IoStep::MakeFolder, ENOTDIR, std::strerror(ENOTDIR));
    return {};
}

IoStatus copy(const std::string& from, const std::string& to) {
    IoStatus s;
    // The whole content passes through memory, and the target is not opened unless the read
    // succeeded.
    const auto data = read(from, &s);
    if (!data) return s;
    return write(to, *data);
}

// Keeps the present content of `from` under a second name, normally as a hard link without copying
// bytes. This relies on `from` being replaced by rename later, as writeAtomically does; writing
// into it in place would change the kept copy too.
IoStatus keepCopy(const std::string& from, const std::string& to) {
    const std::string side = to + "-new";
    // link refuses a name that exists, so a side file left from an earlier run has to go first.
    watch(Call::Remove, side);
    ::unlink(side.c_str());
    IoStatus s;
    watch(Call::Link, side);
    if (::link(from.c_str(), side.c_str()) != 0) {
        // No second names here (or not across this pair): a flushed copy does the same.
        s = copy(from, side);
        if (s.ok()) s = syncFile(side);
        if (!s.ok()) {
            watch(Call::Remove, side);
            ::unlink(side.c_str());
            return s;
        }
    }
    // Renaming replaces an older copy in one step, so there is no moment without one.
    s = rename(side, to);
    // A rename between two names of one file does nothing: the side name would stay.
    watch(Call::Remove, side);
    ::unlink(side.c_str());
    return s;
}

std::optional<double> modifiedTime(const std::string& path) {
    watch(Call::Look, path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds join into one number: 12 s and 500000000 ns give 12.5.
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    watch(Call::Look, folder);
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one. Names come in the
    // order the system delivers them, unsorted.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<std::string> pathOfFileUrl(std::string_view url) {
    if (url.rfind("file://", 0) != 0) return std::nullopt;
    std::string_view rest = url.substr(7);
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name. With neither mark
    // present both searches give npos and the whole text is kept.
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    const auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            out += rest[i];
            continue;
        }
        // Two digits must follow the percent sign: "%4" at the end is refused. "%41" becomes 4 *
        // 16 + 1 = 65, the letter A.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = hexDigit(rest[i + 1]), lo = hexDigit(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // A %00 would end the path early once it is passed on as a C string.
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

}  // namespace files

namespace {

// Indexed by the numeric value of Folder, and folderFromName turns the index back into one, so the
// order must match the enum.
const char* kFolderNames[] = {"ResourceDirectory", "DocumentsDirectory", "TemporaryDirectory",
                              "CachesDirectory"};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Stands in for a home folder that cannot be found: nothing can be made below it, by anyone.
constexpr const char* kNoHome = "/dev/null";

// The account's home folder: $HOME, else the account's entry in the password database; empty when
// neither tells. Never a shared folder such as /tmp, where every account could read or plant saves.
std::string homeFolder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    // The system may give no size hint (-1), hence the fallback of 16384 bytes. An entry that does
    // not fit doubles the buffer and asks again until it has reached 1 MiB.
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A lookup can succeed and find no entry, which leaves found null. A home that is not an
        // absolute path is passed over.
        if (rc == 0 && found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
        return {};
    }
}

// The program's folder under an XDG base folder: the variable's value when it is an absolute path
// (a relative one is ignored, as the base-directory rules ask), else its default under the home
// folder. Without a home folder `noHome` says why and the folder is one that cannot be made.
std::string xdgFolder(const char* variable, const char* defaultUnderHome, std::string& noHome) {
    std::string base = env(variable);
    if (base.empty() || base.front() != '/') {
        std::string home = homeFolder();
        if (home.empty()) {
            noHome = std::string("no home folder: HOME is not set and the password database has no home for "
                                 "user id ") +
                     std::to_string(::getuid());
            home = kNoHome;
        }
        base = home + defaultUnderHome;
    }
    return base + "/zavru";
}

std::string withoutTrailingSlash(std::string path) {
    // Stops at one character so that the root "/" stays: "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool holdsAssets(const std::string& dir) {
    // The empty check matters: without it an unknown folder would test "/assets" at the root of
    // the disk.
    return !dir.empty() && files::isFolder(dir + "/assets");
}

}  // namespace

std::string_view folderName(Folder folder) {
    return kFolderNames[static_cast<int>(folder)];
}

std::optional<Folder> folderFromName(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (name == kFolderNames[i]) return static_cast<Folder>(i);
    return std::nullopt;
}

Folders::Folders(FolderOptions o) {
    // For each folder an option given by the caller wins; the environment and the defaults are
    // consulted only when it is empty.
    std::string resource =
        o.resourceDir.empty() ? findResourceFolder(programFolder(), o.sourceDir) : o.resourceDir;
    if (resource.empty()) resource.push_back('.');

    std::string documents = o.documentsDir;
    if (documents.empty()) documents = env("ZAVRU_DOCUMENTS");
    if (documents.empty())
        documents = xdgFolder("XDG_DATA_HOME", "/.local/share", noHome_[static_cast<int>(Folder::Documents)]);

    std::string caches = o.cachesDir;
    if (caches.empty())
        caches = xdgFolder("XDG_CACHE_HOME", "/.cache", noHome_[static_cast<int>(Folder::Caches)]);

    // Inside the documents folder, so a program's pages and pictures are its own: one program per
    // documents folder holds both, and another folder's program never reads or replaces them.
    std::string temporary = o.temporaryDir;
    if (temporary.empty()) {
        temporary = withoutTrailingSlash(documents);
        // Only the root still ends in a slash here, so "/" gives "/tmp" and "/d" gives "/d/tmp".
        temporary += temporary == "/" ? "tmp" : "/tmp";
    }

    dirs_[static_cast<int>(Folder::Resource)] = withoutTrailingSlash(resource);
    dirs_[static_cast<int>(Folder::Documents)] = withoutTrailingSlash(documents);
    dirs_[static_cast<int>(Folder::Temporary)] = withoutTrailingSlash(temporary);
    dirs_[static_cast<int>(Folder::Caches)] = withoutTrailingSlash(caches);
    // Marked as made from the start, so path() does not try to create the resource folder.
    made_[static_cast<int>(Folder::Resource)] = true;
}

const std::string& Folders::path(Folder folder) {
    const int i = static_cast<int>(folder);
    // A failed attempt leaves made_ false, so the next call tries again. The path is returned
    // either way; usable() is what reports the failure.
    if (!made_[i]) {
        makeFailure_[i] = files::makeFolders(dirs_[i]);
        made_[i] = makeFailure_[i].ok();
    }
    return dirs_[i];
}

IoStatus Folders::usable(Folder folder) {
    const int i = static_cast<int>(folder);
    if (!noHome_[i].empty()) return IoStatus::failure(IoStep::MakeFolder, ENOENT, noHome_[i]);
    path(folder);
    if (!made_[i]) return makeFailure_[i];
    // Tested at each call, since a disk can fill up or turn read-only after the folder was made.
    return files::writableFolder(dirs_[i]);
}

std::string Folders::path(std::string_view name, Folder base) {
    mv::check(name.empty() || name.front() != '/',
              "path: '" + std::string(name) + "' is not inside its folder");
    std::size_t start = 0;
    // Checks the name part by part: "a/b" gives "a", then "b", after which start is 4, past the
    // size of 3, and the loop ends. Only a whole part of ".." is refused, so "a..b" is accepted.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        mv::check(name.substr(start, end - start) != "..",
                  "path: '" + std::string(name) + "' is not inside its folder");
        start = end + 1;
    }
    const std::string& dir = path(base);
    if (name.empty()) return dir;
    return dir + "/" + std::string(name);
}

std::string Folders::findResourceFolder(const std::string& programDir, const std::string& sourceDir) {
    if (holdsAssets(programDir)) return programDir;
    if (!programDir.empty()) {
        // Matches an installed layout: a program in /usr/bin looks in /usr/share/zavru. Assets
        // beside the program come first, the source folder last.
        const std::string shared = files::parent(programDir) + "/share/zavru";
        if (holdsAssets(shared)) return shared;
    }
    if (holdsAssets(sourceDir)) return sourceDir;
    return {};
}

std::string Folders::programFolder() {
    char buffer[4096];
    // Linux resolves this link to the real executable, so starting through a symbolic link still
    // finds the folder beside it. readlink adds no terminating zero, so the returned length marks
    // the end.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return files::parent(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace platform
