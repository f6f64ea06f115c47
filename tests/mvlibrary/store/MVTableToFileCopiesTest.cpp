// The last good copy: kept by every write, taken by the read that finds its document damaged, and
// for documents written together, taken so that they come back from the same moment.

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/core/Json.h"
#include "platform/time/Clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::MVTableToFile;

namespace {

const std::string kA = "A.json", kB = "B.json", kC = "C.json";
// A copy's name is the document's whole name, extension included, followed by this suffix.
const std::string kGood(MVTableToFile::kGoodSuffix);

mv::Value rec(double n) {
    return mv::Value(mv::record({{"n", n}}));
}

// The record's n as a fresh store reads it (the next start), or -1.
double readAtNextStart(testing_support::StoreRig& rig, const std::string& name,
                       const MVTableToFile::Usable& usable = nullptr) {
    // Made directly over the same folders instead of taken from MVTableToFile::of, so it knows
    // only what lies on the disk, as a new start would.
    const auto store = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
    const mv::Value v = store->readRecord(name, platform::Folder::Documents, std::nullopt, usable);
    return v.isTable() ? v.table()->number("n", -1) : -1;
}

// The n of a file as it lies on the disk (whatever else a joint write put beside it), or -1.
double nOnDisk(const testing_support::StoreRig& rig, const std::string& name) {
    const mv::Value v = rig.onDisk(name);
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
        // Two writes are needed before there is an older version to fall back on: the second
        // leaves n 2 in the document and n 1 in the copy.
        ASSERT_TRUE(store->write(rec(1), kA));
        ASSERT_TRUE(store->write(rec(2), kA));
        EXPECT_EQ(rig.text(rig.doc(kA + kGood)), R"({"n":1})") << c.what;
        rig.put(rig.doc(kA), c.damage);  // in place, as a crash of the disk or an editor would

        const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        const mv::Value read =
            next->readRecord(kA, platform::Folder::Documents, std::nullopt, [&](const mv::Value& r) {
                // Only the last case turns a record down: {"n":-5} parses well, so this check
                // alone makes it damage. The copy with n 1 passes the same check.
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

TEST(LastGoodCopy, WritingWhatTheDocumentsAlreadyHoldChangesNothingOnTheDisk) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->write(rec(1), kA));
    ASSERT_TRUE(store->write(rec(2), kA));
    ASSERT_TRUE(store->writeJoint({{rec(1), kB}, {rec(1), kC}}));
    ASSERT_TRUE(store->writeJoint({{rec(2), kB}, {rec(2), kC}}));
    // Kept as text so that a repeated write which altered an entry of this record would show in
    // the comparison below.
    const std::string copies = rig.text(rig.doc(std::string(MVTableToFile::kCopiesRecord)));

    // If this counted as a real write, the current n 2 would become the copy and the older n 1
    // would be lost, leaving nothing different to go back to.
    EXPECT_TRUE(store->write(rec(2), kA));
    EXPECT_TRUE(store->writeJoint({{rec(2), kB}, {rec(2), kC}}));
    EXPECT_EQ(rig.text(rig.doc(kA + kGood)), R"({"n":1})") << "the older version stays the copy";
    EXPECT_EQ(nOnDisk(rig, kB + kGood), 1);
    EXPECT_EQ(rig.text(rig.doc(std::string(MVTableToFile::kCopiesRecord))), copies);

    // B's own content is unchanged, but because C differs the pair is written whole, so B's copy
    // moves on from 1 to 2.
    EXPECT_TRUE(store->writeJoint({{rec(2), kB}, {rec(3), kC}})) << "one member changed: written together";
    EXPECT_EQ(nOnDisk(rig, kB + kGood), 2);
    EXPECT_EQ(nOnDisk(rig, kC), 3);
}

TEST(LastGoodCopy, WithoutAUsableCopyNothingIsRestoredAndThatIsNoted) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->write(rec(1), kA));
    ASSERT_TRUE(store->write(rec(2), kA));
    rig.put(rig.doc(kA), "{oops");
    rig.put(rig.doc(kA + kGood), "{also damaged");
    const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
    // With both files unreadable the answer is false, not an empty record. An entry is still
    // noted, with restored false, so that the loss can be told.
    EXPECT_EQ(next->readRecord(kA), mv::Value(false));
    ASSERT_EQ(next->restorations().size(), 1u);
    EXPECT_FALSE(next->restorations()[0].restored);
    // A write over a damaged document does not make it the good copy.
    rig.put(rig.doc(kA), "{oops");
    // store last wrote n 2 and the files have been changed behind it since, so what it remembers
    // is no guide. It must judge the document on the disk before letting it replace this sound
    // copy.
    rig.put(rig.doc(kA + kGood), R"({"n":1})");
    ASSERT_TRUE(store->write(rec(3), kA));
    EXPECT_EQ(rig.text(rig.doc(kA + kGood)), R"({"n":1})");
}

TEST(LastGoodCopy, AnEmptiedDocumentIsDamageToAnOwnerThatNeverEmptiesIt) {
    using Empty = MVTableToFile::Empty;
    struct Case {
        const char* what;
        Empty empty;
        bool withCopy;
        const char* text;
        double expected;  // n read, 0 for the empty record answered as it is, -1 for none
        // Counts noted entries, not successes: the row with no copy expects 1 although nothing
        // could be restored.
        int restorations;
    } cases[] = {
        {"{} to an owner that writes entries from the start", Empty::Damage, true, "{}", 1, 1},
        {"[] to an owner that writes entries from the start", Empty::Damage, true, "[]", 1, 1},
        {"emptied with no copy: told it starts again", Empty::Damage, false, "{}", -1, 1},
        {"emptied after entries were written", Empty::DamageAfterEntries, true, "[]", 1, 1},
        {"empty before the first entry", Empty::DamageAfterEntries, false, "[]", 0, 0},
        {"an owner that empties it itself", Empty::Allowed, true, "{}", 0, 0},
    };
    for (const Case& c : cases) {
        testing_support::StoreRig rig;
        const auto store = MVTableToFile::of(rig.engine);
        // The two rows with DamageAfterEntries read the same "[]" and differ only here: the files
        // left by these writes are the evidence that there were entries once.
        if (c.withCopy) {
            ASSERT_TRUE(store->write(rec(1), kA));
            ASSERT_TRUE(store->write(rec(2), kA));
        }
        rig.put(rig.doc(kA), c.text);
        const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        const mv::Value read =
            next->readRecord(kA, platform::Folder::Documents, std::nullopt, nullptr, c.empty);
        EXPECT_EQ(read.isTable() ? read.table()->number("n", 0) : -1, c.expected) << c.what;
        EXPECT_EQ(next->restorations().size(), static_cast<std::size_t>(c.restorations)) << c.what;
        // The old document is moved aside exactly when an entry is noted; an empty record accepted
        // as it is stays where it lies.
        EXPECT_EQ(platform::files::exists(rig.doc(kA + "-damaged-1")), c.restorations > 0) << c.what;
    }
}

TEST(LastGoodCopy, DocumentsWrittenTogetherComeBackFromTheSameMoment) {
    // A pays, B records what was paid for: B restored to before the payment while A keeps it would
    // pay twice.
    struct Case {
        const char* what;
        // ASSERT_TRUE returns from the function it stands in, so a history must return void, and a
        // failed step ends the history but not the test.
        std::function<void(MVTableToFile&)> history;
        const char* damaged;
        double expected;
    } cases[] = {
        {"the joint write was the last of A",
         [](MVTableToFile& s) {
             // Going back to the version before A's last write would give 1 while B stays at 2.
             // The copy taken by the joint write gives 2, in step with B.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
         },
         "A", 2},
        {"a later write of the other member",
         [](MVTableToFile& s) {
             // Writing B alone must not discard what the joint write kept for A. B has moved on to
             // 3, but it still includes moment 2, so A may come back as 2.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kB));
         },
         "A", 2},
        {"a later joint write without A",
         [](MVTableToFile& s) {
             // The second joint write renews the copies of B and C only; A's copy from the first
             // must outlive it.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.writeJoint({{rec(3), kB}, {rec(3), kC}}));
         },
         "A", 2},
        {"A written alone after the joint write",
         [](MVTableToFile& s) {
             // A has been written alone twice since the joint write, so its ordinary copy, n 3, is
             // newer than the joint one, n 2, and is the one to take.
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kA));
             ASSERT_TRUE(s.write(rec(4), kA));
         },
         "A", 3},
        {"B first written by the joint write",
         [](MVTableToFile& s) {
             // B had no document before the joint write and so has no older version; the joint
             // write's own copy is the only source for it.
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
    // The files are laid out before the store is made, so it meets them as the remains of an
    // earlier run.
    rig.put(rig.doc(kA), R"({"n":1})");
    rig.put(rig.doc(kA + "-new"), R"({"n":9})");    // a write that never answered true
    rig.put(rig.doc(kB + "-joint"), R"({"n":9})");  // a joint write that never committed
    rig.put(rig.doc(kA + kGood + "-new"), R"({"n":0})");
    const auto store = MVTableToFile::of(rig.engine);
    EXPECT_EQ(store->readRecord(kA).table()->number("n"), 1);
    for (const std::string& left : {kA + "-new", kB + "-joint", kA + kGood + "-new"})
        EXPECT_FALSE(platform::files::exists(rig.doc(left))) << left;
    // The uncommitted file is dropped, not finished: B had no document before, and completing half
    // of a joint write would give it one without its partner.
    EXPECT_FALSE(platform::files::exists(rig.doc(kB)));
}

}  // namespace

namespace {

// A run with a set clock writes the same files: the copies carry the engine's wall-clock time.
TEST(LastGoodCopy, AJointWriteStampsItsCopiesWithTheEnginesWallClock) {
    testing_support::StoreRig rig;
    // The copies carry whole seconds: the .75 is cut off, giving 1780315200, where rounding would
    // give 1780315201.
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

namespace {

// A start cut off between a restoration and its alert tells it at the next start, until it is seen.
TEST(RestorationNotice, StaysOnTheDiskFromBeforeTheRestoredWriteUntilSeen) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    ASSERT_TRUE(store->write(rec(1), kA));
    ASSERT_TRUE(store->write(rec(2), kA));
    rig.put(rig.doc(kA), "{oops");
    const std::string notice = rig.doc(std::string(MVTableToFile::kNoticeRecord));
    // Stands for a new start of the program. keepNotice() comes before any read, so that a
    // restoration made by a read is also put on the disk, and entries an earlier start left there
    // appear in restorations() without reading a document.
    auto startOf = [&] {
        auto s = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        s->keepNotice();
        return s;
    };
    {
        const auto first = startOf();
        EXPECT_EQ(first->readRecord(kA).table()->number("n"), 1);
        ASSERT_EQ(first->restorations().size(), 1u);
        // Cut off here: no alert was answered.
    }
    ASSERT_TRUE(platform::files::exists(notice));
    const auto second = startOf();
    EXPECT_EQ(second->readRecord(kA).table()->number("n"), 1) << "sound now";
    // A was put back by the first start and reads well now, so this entry can only have come from
    // the notice on the disk.
    ASSERT_EQ(second->restorations().size(), 1u) << "the earlier start's, still to tell";
    EXPECT_EQ(second->restorations()[0].fileName, kA);
    EXPECT_TRUE(second->restorations()[0].restored);
    EXPECT_GT(second->restorations()[0].copyTime, 0);
    second->noteRestoration({"saves.sqlite", false, 0});
    // Takes off the oldest entry only. A's came first, so the entry for saves.sqlite, noted after
    // it, stays and keeps the notice file in place.
    second->seen(1);
    ASSERT_TRUE(platform::files::exists(notice)) << "the database's is not seen yet";
    const auto third = startOf();
    ASSERT_EQ(third->restorations().size(), 1u);
    EXPECT_EQ(third->restorations()[0].fileName, "saves.sqlite");
    // Once the last entry is seen the file itself goes, so a later start has nothing to tell.
    third->seen(1);
    EXPECT_FALSE(platform::files::exists(notice));
    EXPECT_TRUE(startOf()->restorations().empty());
}

}  // namespace

namespace {

// The record of copies lost with a member, or a member put back from another moment: the members of a
// joint write come back from one moment, the newest every one of them can give.
TEST(JointWritesInStep, MembersComeBackFromTheNewestMomentEveryOneCanGive) {
    static const std::string kCopies(MVTableToFile::kCopiesRecord);
    struct Case {
        const char* what;
        // Takes the rig as well as the store because two of the rows lay out files by hand.
        std::function<void(testing_support::StoreRig&, MVTableToFile&)> history;
        std::vector<std::string> damaged;  // cut to half
        std::vector<double> expected;      // n of A, B, C at the next start (-1: none)
        std::vector<std::string> restored;
    } cases[] = {
        {"the payer damaged with the copies",
         [](auto&, MVTableToFile& s) {
             // Without the record of copies, A can only go back to n 1, from before the joint
             // write. B is sound at 2 but must follow to 1, or it would record something A no
             // longer knows of.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
         },
         {kA, kCopies},
         {1, 1, -1},
         {kA, kB}},
        {"the member changed alone since damaged with the copies: its copy is in step",
         [](auto&, MVTableToFile& s) {
             // B's copy is the version before its write of 3, which is the joint write's own n 2.
             // That already matches A, so A is left alone.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kB));
         },
         {kB, kCopies},
         {2, 2, -1},
         {kB}},
        {"a later joint write with another member: only that one is undone",
         [](auto&, MVTableToFile& s) {
             // C can only give 1, so the joint write of B and C is undone and B goes from 3 back
             // to 2. That is the moment B shares with A, so the undoing stops there and A keeps 2.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.write(rec(1), kC));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.writeJoint({{rec(3), kB}, {rec(3), kC}}));
         },
         {kC, kCopies},
         {2, 2, 1},
         {kB, kC}},
        {"a member put back from before the joint write, the copies whole: brought forward",
         [](testing_support::StoreRig& rig, MVTableToFile& s) {
             // Here the copies are whole and can give A its n 2, so the older member moves forward
             // and B need not go back. The newest moment that all members can reach wins.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             rig.put(rig.doc(kA), R"({"n":1})");
         },
         {},
         {2, 2, -1},
         {kA}},
        {"nothing damaged",
         [](auto&, MVTableToFile& s) {
             // The members hold different numbers, yet nothing is out of step: A's write of 4 came
             // after its joint write, and B and C share the later one.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.writeJoint({{rec(3), kB}, {rec(3), kC}}));
             ASSERT_TRUE(s.write(rec(4), kA));
         },
         {},
         {4, 3, 3},
         {}},
        {"a member the joint write made, the payer damaged with the copies: back to no document",
         [](auto&, MVTableToFile& s) {
             // A falls back to 1, from before the joint write that created B. At that moment B had
             // no document, so B is taken away, its later write of 3 included.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.write(rec(3), kB));
         },
         {kA, kCopies},
         {1, -1, -1},
         {kA, kB}},
        {"a later joint write of the payer with another document, the member damaged with the copies: "
         "its joint write comes back from the copies' previous version",
         [](auto&, MVTableToFile& s) {
             // B's own copy is n 1, from before its joint write, and would drag A and C back with
             // it. Two joint writes have run, so the record of copies has an earlier version of
             // its own, which still holds B at 2.
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}}));
             ASSERT_TRUE(s.writeJoint({{rec(3), kA}, {rec(3), kC}}));
         },
         {kB, kCopies},
         {3, 2, 3},
         {kB}},
        {"a record that only grows keeps its newest version when the others come back",
         [](auto&, MVTableToFile& s) {
             ASSERT_TRUE(s.write(rec(1), kA));
             ASSERT_TRUE(s.write(rec(1), kB));
             ASSERT_TRUE(s.write(rec(1), kC));
             // The third field marks C as a record that only grows. A and B return to 1, while C
             // keeps 2 and is not listed as restored.
             ASSERT_TRUE(s.writeJoint({{rec(2), kA}, {rec(2), kB}, {rec(2), kC, true}}));
         },
         {kA, kCopies},
         {1, 1, 2},
         {kA, kB}},
        {"documents and copies of an earlier version, without generations",
         [](testing_support::StoreRig& rig, MVTableToFile&) {
             // These files are laid out by hand and carry nothing that ties A to B. With no
             // generation to compare, A at 2 beside B at 1 is no proof of a mismatch, so both are
             // left alone.
             rig.put(rig.doc(kA), R"({"n":2})");
             rig.put(rig.doc(kA + kGood), R"({"n":1})");
             rig.put(rig.doc(kB), R"({"n":1})");
             rig.put(rig.doc(kCopies), R"({"A.json":{"before":"","text":"{\"n\":2}","time":5}})");
         },
         {},
         {2, 1, -1},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StoreRig rig;
        c.history(rig, *MVTableToFile::of(rig.engine));
        for (const std::string& name : c.damaged) {
            // Half of a JSON object lacks its closing brace and so cannot be parsed. The cut is
            // made after the history has run, so no later write mends it.
            const std::string text = rig.text(rig.doc(name));
            rig.put(rig.doc(name), text.substr(0, text.size() / 2));
        }
        const std::string before = rig.text(rig.doc(kA)) + rig.text(rig.doc(kB)) + rig.text(rig.doc(kC));
        const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        // Comes before any read, so the members are settled as a group before one of them could be
        // read, or restored, by itself.
        next->keepJointWritesInStep();
        std::vector<double> got;
        for (const std::string& name : {kA, kB, kC}) {
            const mv::Value v = next->readRecord(name);
            got.push_back(v.isTable() ? v.table()->number("n", -1) : -1);
        }
        EXPECT_EQ(got, c.expected);
        std::vector<std::string> restored;
        for (const auto& r : next->restorations())
            restored.push_back(r.fileName);
        // The order counts in this comparison, so the rows name the restored documents in the
        // order A, B, C.
        EXPECT_EQ(restored, c.restored);
        if (c.restored.empty()) {
            EXPECT_EQ(rig.text(rig.doc(kA)) + rig.text(rig.doc(kB)) + rig.text(rig.doc(kC)), before)
                << "nothing written";
        }
        // A later start finds them in step.
        const auto later = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
        later->keepJointWritesInStep();
        EXPECT_TRUE(later->restorations().empty());
    }
}

TEST(JointWritesInStep, AListDocumentCarriesItsJointWriteAndReadsAsTheListItWas) {
    testing_support::StoreRig rig;
    const auto store = MVTableToFile::of(rig.engine);
    const mv::Value list(mv::list({rec(7), rec(8)}));
    // Gives the list an older version with one entry; the joint write below makes it two, so its
    // length tells which version was read.
    ASSERT_TRUE(store->write(mv::Value(mv::list({rec(7)})), "L.json"));
    ASSERT_TRUE(store->write(rec(1), kA));
    ASSERT_TRUE(store->writeJoint({{list, "L.json"}, {rec(2), kA}}));
    // Encoded and compared as text, so anything the joint write stored with the list would show
    // here if read() let it through.
    EXPECT_EQ(mv::json::encode(store->read("L.json")), mv::json::encode(list));
    EXPECT_EQ(store->readRecord(kA).table()->count(), 1u) << "the owner reads only its own fields";
    // With A and the record of copies both unreadable, only A's older version, n 1, is left, and
    // the list must go back with it to one entry.
    rig.put(rig.doc(kA), "{");
    rig.put(rig.doc(std::string(MVTableToFile::kCopiesRecord)), "{");
    const auto next = std::make_shared<MVTableToFile>(rig.engine.folders(), nullptr);
    next->keepJointWritesInStep();
    EXPECT_EQ(next->read("L.json").table()->length(), 1u) << "the list goes back with the record";
    EXPECT_EQ(next->readRecord(kA).table()->number("n"), 1);
}

}  // namespace

namespace {

// With a set clock, a restoration tells the time of its copy in that clock, whichever copy it took.
TEST(LastGoodCopy, TheTimeOfEveryCopyIsToldInTheEnginesClock) {
    for (const bool joint : {false, true}) {
        SCOPED_TRACE(joint ? "the copy of a joint write" : "a last good copy");
        testing_support::StoreRig rig;
        // Forty days ahead of the real time, 3456000 seconds. A copy time taken from the system's
        // clock, such as a file's own date, would miss by far more than the 60 seconds allowed
        // below.
        const double set = std::floor(rig.engine.wallClock().now()) + 40 * 86400.0;
        rig.engine.wallClock().pin(set);
        const auto store = MVTableToFile::of(rig.engine);
        ASSERT_TRUE(store->write(rec(1), kA));
        if (joint) {
            // Makes the joint copy, n 2, the one to restore; the other branch leaves n 1 as the
            // last good copy. Both must give their time in the pinned clock.
            ASSERT_TRUE(store->writeJoint({{rec(2), kA}, {rec(2), kB}}));
        } else {
            ASSERT_TRUE(store->write(rec(2), kA));
        }
        rig.put(rig.doc(kA), "{");
        ASSERT_TRUE(store->readRecord(kA).isTable());
        ASSERT_EQ(store->restorations().size(), 1u);
        EXPECT_NEAR(store->restorations()[0].copyTime, set, 60);
    }
}

}  // namespace
