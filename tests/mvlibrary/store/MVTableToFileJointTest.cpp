/*
 * Checks that a write of several documents lands in all of them or in none. The tests take the
 * store from a rig's engine and compare what lies on the disk with what the store answers. An
 * interrupted write is imitated by putting side files and the commit record in place by hand
 * before the store is created, since creating it is what finishes the write. The last test follows
 * the generation number that ties a document to its latest joint write.
 */
#include "mvlibrary/StoreRig.h"
#include "mvlibrary/store/MVTableToFile.h"

#include <gtest/gtest.h>
#include <string>

using mvlibrary::MVTableToFile;

namespace {

const std::string kA = "A.json", kB = "B.json", kC = "C.json";
const std::string kJoint(MVTableToFile::kJointSuffix);
const std::string kRecord(MVTableToFile::kJointRecord);

mv::Value rec(double n) {
    return mv::Value(mv::record({{"n", n}}));
}

// Answers from the rig's view of the disk, not from the store. Anything but a table gives -1, a
// number that no test here writes.
double n(const testing_support::StoreRig& rig, const std::string& name) {
    const mv::Value v = rig.onDisk(name);
    return v.isTable() ? v.table()->number("n", -1) : -1;
}

TEST(JointWrite, WritesEveryDocumentAndLeavesNoSideFileOrRecord) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->writeJoint({{rec(1), kA}, {rec(2), kB}}));
    EXPECT_EQ(n(rig, kA), 1);
    EXPECT_EQ(n(rig, kB), 2);
    for (const std::string& left : {kA + kJoint, kB + kJoint, kRecord, kRecord + kJoint})
        EXPECT_FALSE(platform::files::exists(rig.doc(left))) << left;
}

TEST(JointWrite, ACommittedWriteCutOffBeforeItsRenamesIsFinishedWhenTheStoreLoads) {
    struct Case {
        const char* what;
        bool aAlreadyRenamed;
    } cases[] = {{"no rename done", false}, {"one rename done", true}};
    for (const Case& c : cases) {
        testing_support::StoreRig rig;
        // A rename moves a side file onto its document, so in the second case A already holds 10
        // and has no side file left, while B still holds 2 beside its waiting 20. Finishing must
        // accept a recorded name whose side file is gone.
        rig.put(rig.doc(kA), c.aAlreadyRenamed ? R"({"n":10})" : R"({"n":1})");
        rig.put(rig.doc(kB), R"({"n":2})");
        if (!c.aAlreadyRenamed) rig.put(rig.doc(kA + kJoint), R"({"n":10})");
        rig.put(rig.doc(kB + kJoint), R"({"n":20})");
        rig.put(rig.doc(kRecord), R"(["A.json","B.json"])");
        // Created only after the files are in place. The disk is checked before any read, so
        // loading alone must have finished the write.
        const auto store = MVTableToFile::of(rig.engine);
        EXPECT_EQ(n(rig, kA), 10) << c.what;
        EXPECT_EQ(n(rig, kB), 20) << c.what;
        EXPECT_FALSE(platform::files::exists(rig.doc(kRecord))) << c.what;
        EXPECT_EQ(store->readRecord(kB).table()->number("n"), 20) << c.what;
    }
}

TEST(JointWrite, SideFilesWithoutACommitRecordAreNeverTaken) {
    testing_support::StoreRig rig;
    rig.put(rig.doc(kA), R"({"n":1})");
    rig.put(rig.doc(kA + kJoint), R"({"n":10})");
    // Not even when the document is missing: the single-document rule takes only its own side file.
    rig.put(rig.doc(kB + kJoint), R"({"n":20})");
    const auto store = MVTableToFile::of(rig.engine);
    EXPECT_EQ(store->readRecord(kA).table()->number("n"), 1);
    EXPECT_EQ(store->readRecord(kB), mv::Value(false));
    EXPECT_EQ(n(rig, kA), 1);
}

TEST(JointWrite, AWriteThatFailsForOneDocumentChangesNoDocument) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->writeJoint({{rec(1), kA}, {rec(2), kB}}));
    // A folder where B's side file must go: B cannot be written, so neither may A be.
    ASSERT_TRUE(platform::files::makeFolders(rig.doc(kB + kJoint)).ok());
    // A comes first in the list and could be written by itself, so its unchanged 1 shows that the
    // failure at B holds for A too.
    EXPECT_FALSE(store->writeJoint({{rec(5), kA}, {rec(6), kB}}));
    EXPECT_EQ(n(rig, kA), 1);
    EXPECT_EQ(n(rig, kB), 2);
    EXPECT_FALSE(platform::files::exists(rig.doc(kA + kJoint)));
    EXPECT_FALSE(platform::files::exists(rig.doc(kRecord)));
    EXPECT_FALSE(rig.hits().empty());
}

TEST(JointWrite, ARecordThatCannotBeEncodedChangesNothing) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->writeJoint({{rec(1), kA}, {rec(2), kB}}));
    // A function has no JSON form, so B fails at encoding while A, ahead of it, is fit to write.
    const mv::Value withFunction(mv::record({{"f", mv::Value([](mv::Args) {})}}));
    EXPECT_FALSE(store->writeJoint({{rec(5), kA}, {withFunction, kB}}));
    EXPECT_EQ(n(rig, kA), 1);
}

TEST(JointWrite, KeepingACopyAsideLeavesTheDocumentAndTakesTheNextFreeNumber) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    rig.put(rig.doc(kA), R"({"n":"x"})");
    // Number 1 is taken, so the copy becomes -damaged-2.
    rig.put(rig.doc(kA + "-damaged-1"), "older");
    ASSERT_TRUE(store->keepCopyAside(kA));
    EXPECT_EQ(rig.text(rig.doc(kA + "-damaged-2")), R"({"n":"x"})");
    EXPECT_EQ(rig.text(rig.doc(kA + "-damaged-1")), "older");
    EXPECT_EQ(rig.text(rig.doc(kA)), R"({"n":"x"})");
}

// What lies outside the documents tells by the generation whether a joint write's change is still in.
TEST(JointWrite, AMembersGenerationRisesWithEachJointWriteAndFallsBackWithARestore) {
    testing_support::StoreRig rig;
    auto store = MVTableToFile::of(rig.engine);
    EXPECT_EQ(store->generation(kA), 0) << "no document";
    ASSERT_TRUE(store->write(rec(1), kA));
    EXPECT_EQ(store->generation(kA), 0) << "written alone";
    const double before = store->generation(kA);
    ASSERT_TRUE(store->writeJoint({{rec(2), kA}, {rec(2), kB}}));
    const double paid = store->generation(kA);
    EXPECT_GT(paid, before);
    EXPECT_EQ(store->generation(kB), paid);
    ASSERT_TRUE(store->write(rec(3), kA));
    EXPECT_EQ(store->generation(kA), paid) << "a change alone keeps its joint write";
    ASSERT_TRUE(store->writeJoint({{rec(4), kB}, {rec(4), kC}}));
    EXPECT_GT(store->generation(kB), paid);
    EXPECT_EQ(store->generation(kA), paid) << "not a member";

    // Put back from before the first joint write: the payment is no longer in.
    rig.put(rig.doc(kA), R"({"n":1})");
    // The text put back carries no generation, so the same store object answers 0 again: the
    // number follows the document, not a count kept in memory.
    EXPECT_EQ(store->generation(kA), before);
}

}  // namespace
