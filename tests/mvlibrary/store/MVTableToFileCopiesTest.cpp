// The last good copy: kept by every write, taken by the read that finds its document damaged, and
// for documents written together, taken so that they come back from the same moment.

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Json.h"
#include "platform/time/Clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVTableToFile;

namespace {

const std::string kA = "A.json", kB = "B.json", kC = "C.json";
const std::string kGood(MVTableToFile::kGoodSuffix);

mv::Value rec(double n) {
    return mv::Value(mv::record({{"n", n}}));
}

// The record's n as a fresh store reads it (the next start), or -1.
double readAtNextStart(testing_support::StoreRig& rig, const std::string& name,
                       const MVTableToFile::Usable& usable = nullptr) {
    const auto store = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
    const mv::Value v = store->readRecord(name, platform::Folder::Documents, std::nullopt, usable);
    return v.isTable() ? v.table()->number("n", -1) : -1;
}

TEST(LastGoodCopy, ADamagedDocumentIsKeptAsItIsAndTheVersionBeforeItsLastWriteComesBack) {
    struct Case {
        const char* what;
        const char* damage;
        bool failsItsOwner;
    } cases[] = {{"emptied", "", false},
                 {"cut off", R"({"n":)", false},
                 {"not a record", "42", false},
                 {"a value its owner cannot use", R"({"n":-5})", true}};
    for (const Case& c : cases) {
        testing_support::StoreRig rig;
        const auto store = MVTableToFile::of(rig.engine);
        ASSERT_TRUE(store->write(rec(1), kA));
        ASSERT_TRUE(store->write(rec(2), kA));
        EXPECT_EQ(rig.text(rig.doc(kA + kGood)), R"({"n":1})") << c.what;
        rig.put(rig.doc(kA), c.damage);  // in place, as a crash of the disk or an editor would

        const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        const mv::Value read =
            next->readRecord(kA, platform::Folder::Documents, std::nullopt, [&](const mv::Value& r) {
                return !c.failsItsOwner || r.table()->number("n") >= 0;
            });
        ASSERT_TRUE(read.isTable()) << c.what;
        EXPECT_EQ(read.table()->number("n"), 1) << c.what;
        EXPECT_EQ(rig.text(rig.doc(kA + "-damaged-1")), c.damage) << c.what;
        EXPECT_EQ(rig.text(rig.doc(kA)), R"({"n":1})") << c.what << ": put back in place";
        ASSERT_EQ(next->restorations().size(), 1u) << c.what;
        EXPECT_TRUE(next->restorations()[0].restored) << c.what;
        EXPECT_EQ(next->restorations()[0].fileName, kA);
        EXPECT_GT(next->restorations()[0].copyTime, 0) << c.what;
    }
}

TEST(LastGoodCopy, WithoutAUsableCopyNothingIsRestoredAndThatIsNoted) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->write(rec(1), kA));
    ASSERT_TRUE(store->write(rec(2), kA));
    rig.put(rig.doc(kA), "{oops");
    rig.put(rig.doc(kA + kGood), "{also damaged");
    const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
    EXPECT_EQ(next->readRecord(kA), mv::Value(false));
    ASSERT_EQ(next->restorations().size(), 1u);
    EXPECT_FALSE(next->restorations()[0].restored);
    // A write over a damaged document does not make it the good copy.
    rig.put(rig.doc(kA), "{oops");
    rig.put(rig.doc(kA + kGood), R"({"n":1})");
    ASSERT_TRUE(store->write(rec(3), kA));
    EXPECT_EQ(rig.text(rig.doc(kA + kGood)), R"({"n":1})");
}

TEST(LastGoodCopy, DocumentsWrittenTogetherComeBackFromTheSameMoment) {
    // A pays, B records what was paid for: B restored to before the payment while A keeps it would
    // pay twice.
    struct Case {
        const char* what;
        std::function<void(MVTableToFile&)> history;
        const char* damaged;
        double expected;
    } cases[] = {
        {"the joint write was the last of A",
         [](MVTableToFile& s) {
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
         },
         "A", 2},
        {"a later write of the other member",
         [](MVTableToFile& s) {
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kB));
         },
         "A", 2},
        {"a later joint write without A",
         [](MVTableToFile& s) {
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.writeJoint({{rec(3), kB}, {rec(3), kC}}));
         },
         "A", 2},
        {"A written alone after the joint write",
         [](MVTableToFile& s) {
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kA));
             ASSERT_TRUE(s.write(rec(4), kA));
         },
         "A", 3},
        {"B first written by the joint write",
         [](MVTableToFile& s) {
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
         },
         "B", 2},
    };
    for (const Case& c : cases) {
        testing_support::StoreRig rig;
        c.history(*MVTableToFile::of(rig.engine));
        const std::string name = std::string(c.damaged) + ".json";
        rig.put(rig.doc(name), "");
        EXPECT_EQ(readAtNextStart(rig, name), c.expected) << c.what;
        EXPECT_EQ(rig.text(rig.doc(name + "-damaged-1")), "") << c.what;
    }
}

TEST(LastGoodCopy, WhatKilledWritesLeftIsRemovedOnceKnownDead) {
    testing_support::StoreRig rig;
    rig.put(rig.doc(kA), R"({"n":1})");
    rig.put(rig.doc(kA + "-new"), R"({"n":9})");    // a write that never answered true
    rig.put(rig.doc(kB + "-joint"), R"({"n":9})");  // a joint write that never committed
    rig.put(rig.doc(kA + kGood + "-new"), R"({"n":0})");
    const auto store = MVTableToFile::of(rig.engine);
    EXPECT_EQ(store->readRecord(kA).table()->number("n"), 1);
    for (const std::string& left : {kA + "-new", kB + "-joint", kA + kGood + "-new"})
        EXPECT_FALSE(platform::files::exists(rig.doc(left))) << left;
    EXPECT_FALSE(platform::files::exists(rig.doc(kB)));
}

}  // namespace

namespace {

// A run with a set clock writes the same files: the copies carry the engine's wall-clock time.
TEST(LastGoodCopy, AJointWriteStampsItsCopiesWithTheEnginesWallClock) {
    testing_support::StoreRig rig;
    rig.engine.wallClock().pin(1780315200.75);
    ASSERT_TRUE(MVTableToFile::of(rig.engine)->writeJoint({{rec(1), kA}, {rec(2), kB}}));
    const auto copies = mv::json::decode(rig.text(rig.doc(std::string(MVTableToFile::kCopiesRecord))));
    ASSERT_TRUE(copies && copies->isTable());
    for (const std::string& name : {kA, kB}) {
        const mv::TablePtr copy = copies->table()->table(name);
        ASSERT_TRUE(copy) << name;
        EXPECT_EQ(copy->number("time"), 1780315200) << name;
    }
}

}  // namespace
