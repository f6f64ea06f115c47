/*
 * Takes locks on folders and checks the three outcomes: held, busy when another holder has the
 * same lock file, and failed with a reason when the folder cannot be made. Busy and failed are
 * separate states, so a caller can tell a rival from a broken path.
 */
#include "platform/io/FolderLock.h"

#include "platform/io/Files.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using platform::FolderLock;

namespace {

// The lock belongs to the open file, so a second taker in this very process is kept out as another
// process is; the holder's end frees the folder.
TEST(FolderLock, OneHolderAtATimeAndTheFolderFreeOnceItEnds) {
    const testing_support::TempDir dir;
    const std::string folder = dir / "a/b";
    {
        const FolderLock first = FolderLock::take(folder, "x.lock");
        ASSERT_TRUE(first.held()) << first.failure().reason;
        EXPECT_TRUE(platform::files::isFolder(folder)) << "made with its parents";
        const FolderLock second = FolderLock::take(folder, "x.lock");
        EXPECT_EQ(second.state(), FolderLock::State::Busy);
        // This lock is a temporary and is released at the end of the statement.
        EXPECT_TRUE(FolderLock::take(folder, "other.lock").held()) << "another lock file is another lock";
        // Both objects live to the end of the block, so the moved-from one and the new owner
        // coexist while the lock is checked.
        FolderLock moved = FolderLock::take(dir / "c", "x.lock");
        FolderLock into = std::move(moved);
        EXPECT_TRUE(into.held());
        EXPECT_EQ(FolderLock::take(dir / "c", "x.lock").state(), FolderLock::State::Busy)
            << "moved, still held";
    }
    // Taking it again needs the holder's destructor to have released it, with the busy attempt
    // leaving nothing behind.
    EXPECT_TRUE(FolderLock::take(folder, "x.lock").held());
    EXPECT_TRUE(FolderLock::take(dir / "c", "x.lock").held());
}

TEST(FolderLock, AFolderThatCannotBeMadeFailsWithItsReason) {
    const testing_support::TempDir dir;
    ASSERT_TRUE(platform::files::write(dir / "file", "x").ok());
    const FolderLock lock = FolderLock::take(dir / "file/below", "x.lock");
    EXPECT_EQ(lock.state(), FolderLock::State::Failed);
    EXPECT_FALSE(lock.failure().reason.empty());
}

}  // namespace
