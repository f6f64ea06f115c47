/*
 * Checks the file functions and the Folders lookup against the real file system, working in
 * temporary folders. File calls report failure through an IoStatus holding the step that failed,
 * the errno code and a readable reason, while a name that would leave its folder makes Folders
 * throw. The Folders tests set the process environment, so they either save and restore the
 * variables they change or do the work in a forked child through inChild. Such a child can also
 * take another account, which lets permission failures be seen even when the tests run as root;
 * its result comes back to the parent as text. Tests that need root or a mount skip themselves
 * when they cannot have it.
 */
#include "platform/io/Files.h"

#include "platform/core/Value.h"
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::Folder;
using platform::FolderOptions;
using platform::Folders;
using platform::IoStatus;
using platform::IoStep;
namespace files = platform::files;

namespace {

TEST(Files, WriteThenReadGivesTheSameBytes) {
    testing_support::TempDir dir;
    // The explicit length is needed because the text holds a zero byte, at which a plain C string
    // would end. It counts 9 bytes up to the line break, 1 zero, 6 for the word, 1 for 0xff and 5
    // for the tail: 22.
    const std::string data("line one\n\0binary\xff tail", 22);
    ASSERT_TRUE(files::write(dir / "a.bin", data).ok());
    IoStatus s;
    const auto back = files::read(dir / "a.bin", &s);
    // Asserted rather than expected, since the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << s.reason;
    EXPECT_EQ(*back, data);

    // A second write replaces the whole file, it does not append or leave a tail.
    ASSERT_TRUE(files::write(dir / "a.bin", "xy", true).ok());
    EXPECT_EQ(*files::read(dir / "a.bin"), "xy");
}

// One way to make a file call fail, with the step and errno it has to report. `run` does its own
// setup in the folder it is given and returns the status of the last call; `what` only labels a
// failed check.
struct FailureCase {
    const char* what;
    std::function<IoStatus(const testing_support::TempDir&)> run;
    IoStep step;
    int code;
};

TEST(Files, EveryFailureNamesItsStepCodeAndReason) {
    const FailureCase cases[] = {
        {"read a missing file",
         [](const auto& d) {
             // The read answers through two channels: the empty optional says that it failed, and
             // the status passed by pointer says why. Both are checked, the second by the loop
             // below.
             IoStatus s;
             EXPECT_FALSE(files::read(d / "missing.json", &s).has_value());
             return s;
         },
         IoStep::Open, ENOENT},
        {"read a folder",
         [](const auto& d) {
             // A plain read-only open() of a folder succeeds on Linux and only reading it fails.
             // The expected step is still Open, so a folder has to be turned down as part of
             // opening it.
             IoStatus s;
             EXPECT_FALSE(files::read(d.path(), &s).has_value());
             return s;
         },
         IoStep::Open, EISDIR},
        {"write into a missing folder", [](const auto& d) { return files::write(d / "no/such/file", "x"); },
         IoStep::Open, ENOENT},
        {"write through a file as if it were a folder",
         [](const auto& d) {
             // The regular file must exist first: without it the path would merely be missing, and
             // the code would be ENOENT instead of ENOTDIR.
             files::write(d / "plain", "x");
             return files::write(d / "plain/inner", "x");
         },
         IoStep::Open, ENOTDIR},
        {"rename a missing file", [](const auto& d) { return files::rename(d / "gone", d / "to"); },
         IoStep::Rename, ENOENT},
        {"remove a missing file", [](const auto& d) { return files::remove(d / "gone"); }, IoStep::Remove,
         ENOENT},
        {"make a folder where a file is",
         [](const auto& d) {
             // The same setup as in the write case above, but here the folder-making step must
             // carry the error, which shows that the step names the operation and not just the
             // errno.
             files::write(d / "plain", "x");
             return files::makeFolders(d / "plain/sub");
         },
         IoStep::MakeFolder, ENOTDIR},
        {"sync a missing file", [](const auto& d) { return files::syncFile(d / "gone"); }, IoStep::Open,
         ENOENT},
    };
    for (const auto& c : cases) {
        // A new folder for every case, because two of them create the same "plain" and others rely
        // on "gone" being absent.
        testing_support::TempDir dir;
        const IoStatus s = c.run(dir);
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_EQ(s.step, c.step) << c.what;
        EXPECT_EQ(s.code, c.code) << c.what;
        EXPECT_FALSE(s.reason.empty()) << c.what;
        EXPECT_NE(s.reason, "Unk") << c.what;
    }
}

TEST(Files, RenameReplacesAnExistingFileInOneStep) {
    testing_support::TempDir dir;
    ASSERT_TRUE(files::write(dir / "doc.json", "old").ok());
    ASSERT_TRUE(files::write(dir / "doc.json-new", "new").ok());
    // The target already exists with other content, so this passes only if rename overwrites it.
    // Afterwards the new bytes are under the old name and the source name is gone.
    ASSERT_TRUE(files::rename(dir / "doc.json-new", dir / "doc.json", true).ok());
    EXPECT_EQ(*files::read(dir / "doc.json"), "new");
    EXPECT_FALSE(files::exists(dir / "doc.json-new"));
}

TEST(Files, AtomicWriteLeavesNoSideFileAndKeepsTheOldFileWhenItFails) {
    testing_support::TempDir dir;
    // The first half covers success: the target has the whole text and the side file, named as the
    // target plus "-new", has been renamed away.
    ASSERT_TRUE(files::writeAtomically(dir / "doc.json", "{\"a\":1}").ok());
    EXPECT_EQ(*files::read(dir / "doc.json"), "{\"a\":1}");
    EXPECT_FALSE(files::exists(dir / "doc.json-new"));

    // A folder squatting on the target makes the rename fail: the side file stays, nothing is lost.
    ASSERT_TRUE(files::makeFolders(dir / "busy/inner").ok());
    // The data is written to "busy-new" first and only then renamed, so the failing step is Rename
    // and the complete data can still be read from the side file.
    const IoStatus s = files::writeAtomically(dir / "busy", "data");
    EXPECT_EQ(s.step, IoStep::Rename);
    EXPECT_TRUE(files::isFolder(dir / "busy/inner"));
    EXPECT_EQ(*files::read(dir / "busy-new"), "data");
}

TEST(Files, RemoveExistsCopyAndSyncFolder) {
    testing_support::TempDir dir;
    ASSERT_TRUE(files::write(dir / "a", "abc").ok());
    ASSERT_TRUE(files::copy(dir / "a", dir / "b").ok());
    EXPECT_EQ(*files::read(dir / "b"), "abc");
    EXPECT_TRUE(files::syncFolder(dir.path()).ok());
    EXPECT_TRUE(files::syncFile(dir / "a").ok());
    ASSERT_TRUE(files::remove(dir / "a").ok());
    EXPECT_FALSE(files::exists(dir / "a"));
    EXPECT_TRUE(files::exists(dir / "b"));
    // "a" was removed just above, so the copy fails on opening its source. The check after it
    // makes sure that such a failure does not leave an empty destination behind.
    EXPECT_EQ(files::copy(dir / "a", dir / "c").step, IoStep::Open);
    EXPECT_FALSE(files::exists(dir / "c"));
}

// The answer comes from the text alone, as none of these paths has to exist. A name without a
// slash has the current folder "." as its parent, and a file directly under the root keeps "/"
// rather than an empty string.
TEST(Files, ParentOfPaths) {
    EXPECT_EQ(files::parent("a/b/c.txt"), "a/b");
    EXPECT_EQ(files::parent("c.txt"), ".");
    EXPECT_EQ(files::parent("/c.txt"), "/");
}

TEST(Folders, WritableFoldersAreCreatedOnFirstUseAndNamesResolveInside) {
    testing_support::TempDir dir;
    Folders folders({.resourceDir = dir / "res",
                     .documentsDir = dir / "docs/deep",
                     .cachesDir = dir / "caches",
                     .temporaryDir = dir / "tmp"});
    // Must stay ahead of the first path() call: it shows that constructing Folders makes nothing,
    // and that the folder checked below was made by asking for a path.
    EXPECT_FALSE(files::exists(dir / "docs"));
    EXPECT_EQ(folders.path("MVSettingsFile.json", Folder::Documents), dir / "docs/deep/MVSettingsFile.json");
    EXPECT_TRUE(files::isFolder(dir / "docs/deep"));
    EXPECT_EQ(folders.path("p.png", Folder::Temporary), dir / "tmp/p.png");
    EXPECT_EQ(folders.path("x", Folder::Caches), dir / "caches/x");
    EXPECT_EQ(folders.path("assets/Database/saves.sqlite", Folder::Resource),
              dir / "res/assets/Database/saves.sqlite");
    // The resource folder is read-only data: looking into it creates nothing.
    EXPECT_FALSE(files::exists(dir / "res"));
}

// Temporary files are the program's own as its saves are: inside its documents folder, wherever that
// is, never in a folder shared by every program of the account.
TEST(Folders, TheTemporaryFolderIsInsideTheDocumentsFolder) {
    testing_support::TempDir dir;
    // One folder is given without a closing slash and one with it. The expected text adds a slash
    // only in the first case, so "two/" gives "two/tmp/page.html" and not a doubled slash.
    for (const std::string& documents : {dir / "one", dir / "two/"}) {
        Folders folders({.documentsDir = documents});
        EXPECT_EQ(folders.path("page.html", Folder::Temporary),
                  documents + (documents.back() == '/' ? "" : "/") + "tmp/page.html");
    }
}

TEST(Folders, NamesThatLeaveTheirFolderAreRefused) {
    testing_support::TempDir dir;
    Folders folders({.resourceDir = dir.path(), .documentsDir = dir / "docs"});
    // A ".." part is refused wherever it stands, even in "a/.." which would only lead back to the
    // folder itself, and so is an absolute path.
    for (const char* bad : {"../escape", "a/../../b", "..", "/etc/passwd", "a/.."}) {
        EXPECT_THROW(folders.path(bad, Folder::Documents), mv::Error) << bad;
    }
    // Two dots inside a longer name are ordinary characters, so the check has to compare whole
    // path parts and not search for "..".
    EXPECT_NO_THROW(folders.path("..hidden/file..", Folder::Documents));
}

TEST(Folders, DocumentsComeFromTheOptionThenTheVariableThenXdg) {
    testing_support::TempDir dir;
    const char* savedDocs = std::getenv("ZAVRU_DOCUMENTS");
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied into strings at once, because the pointers from getenv may no longer hold the old
    // text after the setenv calls below.
    const std::string keepDocs = savedDocs ? savedDocs : "", keepXdg = savedXdg ? savedXdg : "";

    setenv("ZAVRU_DOCUMENTS", (dir / "fromenv").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    // Both variables are set here, so the option wins over two rivals; the next line drops the
    // option, and the one after that drops the first variable. Only the XDG folder gets "/zavru"
    // appended, the other two are used as given.
    EXPECT_EQ(Folders({.documentsDir = dir / "explicit"}).path(Folder::Documents), dir / "explicit");
    EXPECT_EQ(Folders().path(Folder::Documents), dir / "fromenv");
    unsetenv("ZAVRU_DOCUMENTS");
    EXPECT_EQ(Folders().path(Folder::Documents), dir / "xdg/zavru");

    // No else branch is needed: the variable was unset above, which is already right if it had no
    // value at the start.
    if (savedDocs) setenv("ZAVRU_DOCUMENTS", keepDocs.c_str(), 1);
    if (savedXdg)
        setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(Folders, DocumentsAndCachesFollowTheirXdgVariableThenItsDefaultUnderHome) {
    struct Case {
        Folder folder;
        const char* variable;
        const char* underHome;
    };
    const Case cases[] = {
        {Folder::Documents, "XDG_DATA_HOME", "/.local/share"},
        {Folder::Caches, "XDG_CACHE_HOME", "/.cache"},
    };
    testing_support::TempDir dir;
    // Everything that takes part in the choice is saved, in the order of this array, since the
    // loop at the end restores by the same index.
    const char* names[] = {"HOME", "ZAVRU_DOCUMENTS", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        // An optional keeps a variable that was unset apart from one set to an empty string, so
        // that each is put back as it was.
        saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    unsetenv("ZAVRU_DOCUMENTS");
    setenv("HOME", (dir / "home").c_str(), 1);
    for (const Case& c : cases) {
        unsetenv(c.variable);
        // With the variable unset, the default is built under HOME: for documents, "home" plus
        // "/.local/share" plus "/zavru". Setting the variable then replaces everything before
        // "/zavru".
        EXPECT_EQ(Folders().path(c.folder), dir / "home" + c.underHome + "/zavru") << c.variable;
        setenv(c.variable, (dir / "xdg").c_str(), 1);
        EXPECT_EQ(Folders().path(c.folder), dir / "xdg/zavru") << c.variable;
    }
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// Runs `body` in a child process, as the account `uid` when given (taking it needs root), and
// answers what the body answered; nothing when the child could not run it.
std::optional<std::string> inChild(const std::function<std::string()>& body, std::optional<uid_t> uid = {}) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == -1) return std::nullopt;
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group goes first, because once the user id is no longer root's the process may not
        // change its group. _exit ends the child without running the exit handlers and buffered
        // output it inherited from the test program.
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(1);
        const std::string answer = body();
        (void)!::write(pipeEnds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent closed its own write end above, so read() gives 0 once the child ends. Reading
    // comes before waitpid because a child with an answer larger than the pipe holds would block
    // in write, and both would wait forever.
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    // An answer counts only if the child ended normally with status 0; one that failed to change
    // account or was killed gives nothing, even if some bytes arrived.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

// Meant for use inside a child: it restores nothing, and the parent's environment is not touched
// by it.
void unsetFolderVariables() {
    for (const char* name : {"HOME", "ZAVRU_DOCUMENTS", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        unsetenv(name);
}

TEST(Folders, WithoutHomeOrXdgVariablesTheFoldersAreInTheAccountsHome) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr) << "the account running the tests has no entry";
    // The expected home is taken from the password database, not from HOME, as that is the source
    // the lookup has to fall back on. It is copied because later getpwuid calls may reuse the
    // entry.
    const std::string home = entry->pw_dir;
    struct Case {
        const char* what;
        const char* xdgData;  // nullptr: unset
    };
    for (const Case& c :
         {Case{"no variables", nullptr}, Case{"a relative XDG_DATA_HOME, ignored", "rel/data"}}) {
        SCOPED_TRACE(c.what);
        // The environment is changed in the child alone, so nothing needs restoring. Both
        // locations travel back in one string with a line break between them.
        const auto got = inChild([&] {
            unsetFolderVariables();
            if (c.xdgData) setenv("XDG_DATA_HOME", c.xdgData, 1);
            Folders folders;
            return folders.location(Folder::Documents) + "\n" + folders.location(Folder::Caches);
        });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, home + "/.local/share/zavru\n" + home + "/.cache/zavru");
    }
}

TEST(Folders, AnAccountWithoutAnyHomeGetsFoldersNoOneCanWriteAndIsToldWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "taking an account without an entry needs root";
    // Just a starting point: the loop walks upwards until it meets a user id without an entry in
    // the password database.
    uid_t unlisted = 48213;
    while (::getpwuid(unlisted) != nullptr)
        ++unlisted;
    testing_support::TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const auto got = inChild(
        [&] {
            unsetFolderVariables();
            // The folder was opened to every account above and is named as the temporary one, so a
            // fallback to it would succeed. The checks at the end then show that it was not
            // chosen.
            setenv("TMPDIR", dir.path().c_str(), 1);
            Folders folders;
            const IoStatus usable = folders.usable(Folder::Documents);
            const IoStatus written =
                files::write(folders.path("MVSettingsFile.json", Folder::Documents), "{}");
            return usable.reason + "\n" + (written.ok() ? "written" : "refused") + "\n" +
                   folders.location(Folder::Documents);
        },
        unlisted);
    ASSERT_TRUE(got.has_value());
    // rfind with start 0 can match only at position 0, so this is a "starts with" test. The prefix
    // holds the reason and "refused"; the location after it is left open, apart from the two
    // checks below.
    EXPECT_EQ(
        got->rfind("no home folder: HOME is not set and the password database has no home for user id " +
                       std::to_string(unlisted) + "\nrefused\n",
                   0),
        0u)
        << *got;
    EXPECT_EQ(got->find("/tmp"), std::string::npos) << *got;
    EXPECT_EQ(got->find(dir.path()), std::string::npos) << "not in the shared temporary folder: " << *got;
}

TEST(Folders, AFolderThatCannotBeMadeOrWrittenSaysWhyWithTheRealFailure) {
    struct Case {
        const char* what;
        const char* documents;
        int code;
    };
    const Case cases[] = {
        {"usable", "open/docs", 0},
        {"below a regular file", "file/docs", ENOTDIR},
        {"to be made in a parent that may not be written", "locked/docs", EACCES},
        {"existing but not to be written", "locked", EACCES},
    };
    testing_support::TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(files::write(dir / "file", "x").ok());
    ASSERT_TRUE(files::makeFolders(dir / "locked").ok());
    // Mode 0555 takes the write permission from the owner as well, so the case works both for the
    // dropped account and for an ordinary user running the tests.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    ASSERT_TRUE(files::makeFolders(dir / "open").ok());
    // Writable by everyone, because the child may run as an account that does not own the folder
    // and still has to make "docs" in it.
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root is not bound by permissions: the check runs as nobody then.
        const auto got = inChild(
            [&] {
                Folders folders({.documentsDir = dir / c.documents});
                // Only the errno goes back through the pipe, as text, with "0" standing for a
                // usable folder.
                return std::to_string(folders.usable(Folder::Documents).code);
            },
            ::geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt);
        if (!got) GTEST_SKIP() << "cannot run as an account that file permissions bind";
        EXPECT_EQ(*got, std::to_string(c.code));
    }
}

TEST(Folders, AFolderWhosePermissionsAllowWhatItsDiskRefusesIsNotUsable) {
    // A disk of one inode, its own folder's: every permission allows a new file, and none can be made,
    // as on a disk the kernel made read-only after an error.
    testing_support::TempDir dir;
    // The mount covers this subfolder only, so the TempDir around it stays an ordinary folder for
    // the comparison at the end.
    const std::string disk = dir / "disk";
    ASSERT_TRUE(files::makeFolders(disk).ok());
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=1,mode=0700") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); this test needs root";
    // Establishes the premise: a check by permissions alone would call this folder usable, so only
    // trying to make a file can find the failure.
    ASSERT_EQ(::access(disk.c_str(), W_OK | X_OK), 0);
    Folders folders({.documentsDir = disk});
    const IoStatus s = folders.usable(Folder::Documents);
    ::umount2(disk.c_str(), MNT_DETACH);
    // Looked at only after the unmount, so that a failed check cannot leave the disk mounted.
    // Running out of inodes is reported as ENOSPC, although the disk has free bytes.
    EXPECT_EQ(s.code, ENOSPC) << s.reason;
    EXPECT_EQ(files::writableFolder(dir.path()).code, 0) << "a folder that takes files is usable";
    // The single entry is "disk" itself; a probe file left by the call above would make it two.
    EXPECT_EQ(files::list(dir.path()).size(), 1u) << "and the try leaves nothing behind";
}

TEST(Folders, ResourceFolderIsBesideTheProgramThenInTheInstallPrefixThenTheSourceTree) {
    testing_support::TempDir dir;
    // The candidates are added from the least to the most preferred, and each answer must move to
    // the new one while the older ones still exist. A candidate counts by having an "assets"
    // folder, and the answer is the folder that holds it.
    files::makeFolders(dir / "src/assets");
    files::makeFolders(dir / "prefix/bin");
    EXPECT_EQ(Folders::findResourceFolder(dir / "prefix/bin", dir / "src"), dir / "src");
    // The install prefix is found from the program folder: "prefix/bin" leads to
    // "prefix/share/zavru".
    files::makeFolders(dir / "prefix/share/zavru/assets");
    EXPECT_EQ(Folders::findResourceFolder(dir / "prefix/bin", dir / "src"), dir / "prefix/share/zavru");
    files::makeFolders(dir / "prefix/bin/assets");
    EXPECT_EQ(Folders::findResourceFolder(dir / "prefix/bin", dir / "src"), dir / "prefix/bin");
    EXPECT_EQ(Folders::findResourceFolder(dir / "nowhere", dir / "nothing"), "");
    EXPECT_FALSE(Folders::programFolder().empty());
}

TEST(Folders, NamesOfFolders) {
    for (Folder f : {Folder::Resource, Folder::Documents, Folder::Temporary, Folder::Caches}) {
        // Each name must lead back to its own folder, so two folders sharing a name would fail
        // here.
        EXPECT_EQ(platform::folderFromName(platform::folderName(f)), f);
    }
    EXPECT_EQ(platform::folderName(Folder::Caches), "CachesDirectory");
    EXPECT_FALSE(platform::folderFromName("").has_value());
}

}  // namespace
