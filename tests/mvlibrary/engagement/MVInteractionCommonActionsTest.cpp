/*
 * Calls stock conditions, updates, resets and one hook from commonActions directly on a usage
 * slice, with no manager in between. The slice is a table shared by reference: an update writes
 * into its "data" record, and a later condition or assertion reads that same record. The rig
 * supplies the two outside inputs, the version code and the clock. The last test also sends a
 * version map through the usage file, with a fresh engine per launch over one folder.
 */
#include "mvlibrary/engagement/MVInteractionCommonActions.h"

#include "mvlibrary/engagement/EngagementRig.h"
#include "mvlibrary/engagement/MVInteractionUsageData.h"

#include <gtest/gtest.h>
#include <string>

using testing_support::EngagementRig;
using testing_support::kMoment;

namespace {

// A slice whose one stored value under "c" is `stored` (nothing when nil).
mv::Value sliceWith(const mv::Value& stored) {
    auto data = mv::table();
    data->set("c", stored);
    return mv::Value(mv::record({{"data", data}}));
}

// Looks the condition up by name and returns it as a callable value; the caller then passes the
// slice, the key inside its data and the target.
mv::Value condition(EngagementRig& rig, const char* name) {
    return mvlibrary::interaction::commonActions(rig.engine)->table("condition")->get(name);
}

TEST(InteractionConditions, EachStockConditionHoldsExactlyWhereItShould) {
    EngagementRig rig;  // version code 100, the clock at kMoment
    const auto versions = [](std::initializer_list<std::pair<const char*, mv::Value>> entries) {
        auto map = mv::table();
        for (const auto& [k, v] : entries)
            map->set(k, v);
        return mv::Value(map);
    };
    struct Case {
        const char* condition;
        // `stored` goes under "c" of a new slice and `target` is the condition's third argument.
        // For versionUpdate the target is what the version code 100 is measured against when no
        // version is stored.
        mv::Value stored, target;
        bool holds;
    };
    // "greater" lets equality through (5 against 5 holds) and takes a nil count as 0. For days,
    // 86400 seconds back is exactly one day and holds, while 86399.5 does not, so nothing is
    // rounded up. The flagVersion rows agree with the highest number deciding: with 99 true and
    // 100 false the answer is no, whereas ordering by text would put "99" last and say yes.
    const Case cases[] = {
        {"greater", mv::Value(), 0, true},
        {"greater", mv::Value(), 1, false},
        {"greater", 4, 5, false},
        {"greater", 5, 5, true},
        {"greater", 6, 5, true},
        {"greater", "7", 5, false},
        {"equals", mv::Value(), 0, true},
        {"equals", 3, 3, true},
        {"equals", 3, 4, false},
        {"timeDiffInDays", mv::Value(), 1, true},
        {"timeDiffInDays", kMoment - 86399, 1, false},
        {"timeDiffInDays", kMoment - 86400, 1, true},
        {"timeDiffInDays", kMoment - 86399.5, 1, false},
        {"timeDiffInDays", kMoment - 2 * 86400, 2, true},
        {"flag", mv::Value(), false, true},
        {"flag", mv::Value(), true, false},
        {"flag", false, false, true},
        {"flag", kMoment, false, false},
        {"flag", true, true, true},
        {"multiple", mv::Value(), 3, true},
        {"multiple", 6, 3, true},
        {"multiple", 7, 3, false},
        {"multiple", 6, 0, false},
        {"multiple", 6, "3", false},
        {"versionUpdate", mv::Value(), 99, true},
        {"versionUpdate", mv::Value(), 100, false},
        {"flagVersion", mv::Value(), false, false},
        {"flagVersion", versions({}), false, false},
        {"flagVersion", versions({}), true, false},
        {"flagVersion", versions({{"90", true}}), false, true},
        {"flagVersion", versions({{"90", true}}), true, false},
        {"flagVersion", versions({{"90", true}, {"100", true}}), false, false},
        {"flagVersion", versions({{"90", true}, {"100", true}}), true, true},
        {"flagVersion", versions({{"90", false}}), false, false},
        {"flagVersion", versions({{"90", true}, {"100.0", true}}), false, false},
        {"flagVersion", versions({{"900", false}, {"100", true}}), true, false},
        {"flagVersion", versions({{"99", true}, {"100", false}}), false, false},
    };
    for (const auto& c : cases) {
        const mv::Value holds = condition(rig, c.condition)(sliceWith(c.stored), "c", c.target);
        EXPECT_EQ(holds.truthy(), c.holds)
            << c.condition << " stored " << c.stored.toString() << " target " << c.target.toString();
    }
}

TEST(InteractionConditions, VersionUpdateReadsTheSlicesVersionKeyAndItsHookWritesIt) {
    EngagementRig rig;
    const auto slice = sliceWith(mv::Value());
    slice.table()->table("data")->set("version", 90);
    // Against the target the answer would be no, as 100 is below 1000; it is yes because 90 is
    // stored and 100 is above it.
    EXPECT_TRUE(condition(rig, "versionUpdate")(slice, "c", 1000).truthy())
        << "the stored version goes first";
    const auto actions = mvlibrary::interaction::commonActions(rig.engine);
    // A hook takes a single record with the slice under "usageData", unlike conditions and
    // updates, which take the slice itself as first argument.
    actions->table("afterAction")->get("updateVersion")(mv::record({{"usageData", slice}}));
    EXPECT_EQ(slice.table()->table("data")->get("version"), mv::Value(100));
    EXPECT_FALSE(condition(rig, "versionUpdate")(slice, "c", 1000).truthy());
}

TEST(InteractionUpdates, TheStockUpdatesAndResetsStoreWhatTheEventReports) {
    EngagementRig rig;
    const auto actions = mvlibrary::interaction::commonActions(rig.engine);
    const auto update = actions->table("update");
    const auto slice = sliceWith(mv::Value());
    const auto data = slice.table()->table("data");
    update->get("incremental")(slice, "count");
    update->get("incremental")(slice, "count", 7);
    EXPECT_EQ(data->get("count"), mv::Value(2)) << "the argument is not used";
    update->get("flag")(slice, "seen");
    EXPECT_EQ(data->get("seen"), mv::Value(true));
    update->get("value")(slice, "time", kMoment);
    EXPECT_EQ(data->get("time"), mv::Value(kMoment));
    // No map exists under "accepted" yet: the update creates it and files the flag under the
    // running version.
    update->get("flagVersion")(slice, "accepted", true);
    ASSERT_TRUE(data->table("accepted"));
    EXPECT_EQ(data->table("accepted")->get("100"), mv::Value(true))
        << "the version code is stored as its text";
    // A reset removes the key instead of storing 0 or false; "greater" and "flag" in turn treat
    // such a nil as 0 and false.
    actions->table("reset")->get("incremental")(slice, "count");
    actions->table("reset")->get("flag")(slice, "seen");
    EXPECT_TRUE(data->get("count").isNil());
    EXPECT_TRUE(data->get("seen").isNil());
}

TEST(InteractionUpdates, AVersionMapReadBackFromTheFileIsComparedByNumberAcrossAVersionBump) {
    testing_support::TempDir documents;
    {
        EngagementRig rig(documents.path(), 100);
        const auto usage = mvlibrary::MVInteractionUsageData::of(rig.engine);
        const auto slice = mv::Value(usage->newSlice("i"));
        mvlibrary::interaction::commonActions(rig.engine)
            ->table("update")
            ->get("flagVersion")(slice, "accepted", true);
        EXPECT_FALSE(condition(rig, "flagVersion")(slice, "accepted", false).truthy());
        ASSERT_TRUE(usage->save());
    }
    const mv::Value onDisk = EngagementRig(documents.path()).onDisk("MVInteractionsUsageDataFileName.json");
    ASSERT_TRUE(onDisk.isTable());
    // The saved document has the slice's data directly under its id, with no "data" level in
    // between.
    EXPECT_EQ(onDisk.table()->table("i")->table("accepted")->get("100"), mv::Value(true));
    {
        EngagementRig same(documents.path(), 100);
        // newSlice under the same id picks up the saved data, so the map written by the first
        // launch is there without an explicit load.
        const auto slice = mv::Value(mvlibrary::MVInteractionUsageData::of(same.engine)->newSlice("i"));
        EXPECT_TRUE(condition(same, "flagVersion")(slice, "accepted", true).truthy())
            << "the text key read back is the current version";
        EXPECT_FALSE(condition(same, "flagVersion")(slice, "accepted", false).truthy());
    }
    {
        EngagementRig updated(documents.path(), 1000);
        const auto slice = mv::Value(mvlibrary::MVInteractionUsageData::of(updated.engine)->newSlice("i"));
        // The highest stored version is 100, below the running 1000, and its flag is true: that is
        // what target false asks for.
        EXPECT_TRUE(condition(updated, "flagVersion")(slice, "accepted", false).truthy())
            << "accepted in an older version, not in this one";
        mvlibrary::interaction::commonActions(updated.engine)
            ->table("update")
            ->get("flagVersion")(slice, "accepted", true);
        EXPECT_FALSE(condition(updated, "flagVersion")(slice, "accepted", false).truthy());
        EXPECT_TRUE(condition(updated, "flagVersion")(slice, "accepted", true).truthy())
            << "the entry of the new version now holds";
    }
}

}  // namespace
