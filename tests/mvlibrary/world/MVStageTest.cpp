/*
 * Checks how a stage turns buffered records into display items and takes them away again as a
 * group moves against frames fixed on the screen. Tests hand records to addParamsToBuffer and then
 * call update, which advances the tick, brings in records that meet the insert frame and removes
 * items that meet neither frame. Adding a record shows nothing by itself; a later update decides.
 * Stages made in one test share the fixture's engine, group and log, so phases and positions left
 * by one stage carry over to the next unless they are reset.
 */
#include "mvlibrary/world/MVStage.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using mvlibrary::MVStage;

namespace {

// A 480 × 320 screen: the default insert frame is -30..510 × -30..350.
class Stage : public ::testing::Test {
protected:
    Stage() {
        // Listening on the runtime rather than on a group catches the phases of whichever stage
        // this engine runs, in the order they are sent. The closure holds a bare this, so it is
        // valid only while the fixture lives.
        engine.runtime().addEventListener("stage", mv::Value([this](mv::Args a) -> mv::Value {
                                              const auto e = mv::arg(a, 0).table();
                                              log.push_back(e->string("phase"));
                                              return {};
                                          }));
    }
    // Stages made by repeated calls sit on the same group; moving it moves the items of them all.
    // The configuration goes in as the caller's own table, not a copy, which lets a test look at
    // what create wrote into it.
    std::shared_ptr<MVStage> make(mv::TablePtr configuration = mv::table()) {
        options = mv::record({{"group", mv::Value(group)}, {"configuration", configuration}});
        return MVStage::create(engine, options);
    }
    // A record whose item is a w × h rect at its trigger centre.
    mv::TablePtr record(double x, double y, double w = 20, double h = 20) {
        // A plain pointer to the fixture's engine: the record and its newItem function must not be
        // used after the fixture is gone.
        platform::Engine* e = &engine;
        auto r = mv::record({{"triggerX", x}, {"triggerY", y}, {"triggerWidth", w}, {"triggerHeight", h}});
        // The function builds its rect from the table it is called with, not from captured
        // numbers, so a change to the trigger fields before the call shows in the item.
        r->set("newItem", mv::Value([e](mv::Args a) -> mv::Value {
                   const auto p = mv::arg(a, 0).table();
                   auto rect = e->display().newRect(p->number("triggerX"), p->number("triggerY"),
                                                    p->number("triggerWidth"), p->number("triggerHeight"));
                   return mv::Value(rect);
               }));
        return r;
    }
    // Joins the phases with spaces and empties the log, so each call answers only what came since
    // the last one. A call whose result is ignored serves to discard earlier phases.
    std::string phases() {
        std::string s;
        for (const auto& p : log)
            s += (s.empty() ? "" : " ") + p;
        log.clear();
        return s;
    }

    // The engine must stay declared before the group: members are built in this order, and the
    // group's initialiser already calls engine.display().
    platform::Engine engine;
    std::shared_ptr<platform::Group> group = engine.display().newGroup();
    mv::TablePtr options;
    std::vector<std::string> log;
};

TEST_F(Stage, OptionsAreCompletedInPlaceAndTheStageWorksOnACopy) {
    // One edge is set and the others are left out, so both rules show: a given edge is kept at
    // -100, and a missing one is filled in from the defaults. The extra key shows that unknown
    // keys travel along too.
    auto configuration = mv::record({{"stageOffsetLeft", -100}, {"ownKey", "kept"}});
    auto stage = make(configuration);
    // The caller's record received the defaults it lacked; the stage copied every key.
    EXPECT_DOUBLE_EQ(configuration->number("stageOffsetRight"), 510);
    EXPECT_DOUBLE_EQ(configuration->number("stageOffsetTop"), -30);
    EXPECT_DOUBLE_EQ(configuration->number("stageOffsetBottom"), 350);
    EXPECT_DOUBLE_EQ(configuration->number("maximumBufferSize"), 20);
    EXPECT_EQ(stage->fields->string("ownKey"), "kept");
    const mvlibrary::math::Rect f = stage->getInsertFrameAbsolute();
    EXPECT_DOUBLE_EQ(f.left, -100);
    EXPECT_DOUBLE_EQ(f.right, 510);
    EXPECT_DOUBLE_EQ(f.top, -30);
    EXPECT_DOUBLE_EQ(f.bottom, 350);
    // The remove frame takes the insert frame's edges; later changes reach neither record.
    EXPECT_DOUBLE_EQ(stage->getRemoveFrameAbsolute().left, -100);
    // Writing to the stage's own fields must leave both the caller's table and a newly asked
    // default record at 510. A shared table would show the 1 here.
    stage->fields->set("stageOffsetRight", 1);
    EXPECT_DOUBLE_EQ(configuration->number("stageOffsetRight"), 510);
    EXPECT_DOUBLE_EQ(MVStage::defaultConfiguration(engine)->number("stageOffsetRight"), 510);
    EXPECT_DOUBLE_EQ(stage->tick, 0);
}

TEST_F(Stage, RecordsBecomeItemsWhenTheyMeetTheInsertFrameAndLeaveWhenTheyMeetNeither) {
    struct Case {
        const char* what;
        double x, y;
        bool inserted;
    };
    // A 20 × 20 rectangle: touching x 510 from the right is in, one unit beyond is out.
    const Case cases[] = {{"inside", 240, 160, true},
                          {"touching the right edge", 520, 160, true},
                          {"beyond the right edge", 521, 160, false},
                          {"touching the top edge", 240, -40, true},
                          {"beyond the bottom edge", 240, 361, false}};
    // Each case gets its own stage, and finish clears it at the end, so a rect brought in by one
    // case is not left over for the next.
    for (const auto& c : cases) {
        auto stage = make();
        // Positions are centres, so half the size counts on each side: x 520 spans 510..530 and
        // touches the edge at 510, while x 521 spans 511..531 and misses it. At the top, y -40
        // spans -50..-30 and touches -30.
        stage->addParamsToBuffer(record(c.x, c.y));
        stage->update();
        EXPECT_EQ(stage->items.size(), c.inserted ? 1u : 0u) << c.what;
        EXPECT_EQ(stage->itemParamsBuffer.size(), c.inserted ? 0u : 1u) << c.what << ": not removable, kept";
        stage->finish();
    }
    // The stages of the loop wrote to the same log, and the last check expects only the phases of
    // the stage made next.
    log.clear();
    // An item leaves once it meets neither frame; a wider remove frame keeps it longer.
    auto stage = make(mv::record({{"stageExitOffsetRight", 600}}));
    stage->addParamsToBuffer(record(500, 160));
    stage->update();
    ASSERT_EQ(stage->items.size(), 1u);
    const auto item = stage->items.front();
    EXPECT_EQ(item->parent(), group.get());
    group->x = 90;  // the item spans 580..600: beyond the insert frame, inside the remove frame
    stage->update();
    EXPECT_EQ(stage->items.size(), 1u);
    // The item now spans 601..621, one unit past the exit edge at 600. At 110 it would still touch
    // that edge and stay.
    group->x = 111;
    stage->update();
    EXPECT_TRUE(stage->items.empty());
    EXPECT_TRUE(item->removed());
    EXPECT_EQ(phases(), "add remove didRemove");
}

TEST_F(Stage, TriggerTicksCountFromTheFirstUpdateThatSeesTheRecordInFrame) {
    auto stage = make();
    // Both records are in frame from the start, so only their trigger ticks decide when they come
    // in.
    auto now = record(100, 100), later = record(200, 100);
    now->set("triggerTick", 0);
    later->set("triggerTick", 3);
    stage->addParamsToBuffer(now);
    stage->addParamsToBuffer(later);
    stage->update();  // tick 1: both seen, the first comes in
    EXPECT_EQ(stage->items.size(), 1u);
    // The stage writes startingTick into the caller's own table. The record comes in once tick
    // minus startingTick reaches triggerTick: at tick 3 the difference is 2, too early, and at
    // tick 4 it is 3.
    EXPECT_DOUBLE_EQ(later->number("startingTick"), 1);
    stage->update();
    stage->update();
    EXPECT_EQ(stage->items.size(), 1u);
    stage->update();  // tick 4
    EXPECT_EQ(stage->items.size(), 2u);

    // Seen at 10, out at 11, back at 12: the start stays, so it comes in at 13.
    auto back = make();
    auto r = record(100, 100);
    r->set("triggerTick", 3);
    back->addParamsToBuffer(r);
    // An argument sets the tick outright; the calls without one go on from there by one, to 11, 12
    // and 13.
    back->update(10);
    // Moves the record to 1090..1110, well past the right edge at 510, without touching the record
    // itself.
    group->x = 1000;
    back->update();
    group->x = 0;
    back->update();
    // At tick 12 only two ticks have passed since 10. Had the absence reset the start to 12, the
    // record would have to wait until 15.
    EXPECT_TRUE(back->items.empty());
    EXPECT_DOUBLE_EQ(r->number("startingTick"), 10);
    back->update();
    EXPECT_DOUBLE_EQ(back->tick, 13);
    EXPECT_EQ(back->items.size(), 1u);

    // update(100) after tick 5 jumps the tick.
    auto jump = make();
    auto waiting = record(100, 100);
    waiting->set("triggerTick", 50);
    // A start set beforehand is respected. At tick 100 the wait is 100 - 5 = 95, more than the 50
    // asked for, so one jump is enough; counting from 100 would leave the record waiting.
    waiting->set("startingTick", 5);
    jump->update(5);
    jump->addParamsToBuffer(waiting);
    jump->update(100);
    EXPECT_DOUBLE_EQ(jump->tick, 100);
    EXPECT_EQ(jump->items.size(), 1u);
}

TEST_F(Stage, WithoutAddingOnUpdateNothingComesInButRemovableRecordsOutOfFrameAreDropped) {
    auto stage = make(mv::record({{"shouldAddItemOnUpdate", false}}));
    // The three records separate the two conditions for dropping: being out of frame and being
    // removable. Only the one that meets both goes.
    auto inFrame = record(100, 100), outRemovable = record(900, 100), outKept = record(900, 200);
    outRemovable->set("isRemovable", true);
    for (const auto& r : {inFrame, outRemovable, outKept})
        stage->addParamsToBuffer(r);
    stage->update();
    EXPECT_TRUE(stage->items.empty());
    ASSERT_EQ(stage->itemParamsBuffer.size(), 2u);
    // The kept records now stand in the reverse of the order they were added, so code that walks
    // the buffer can't count on the adding order after an update.
    EXPECT_EQ(stage->itemParamsBuffer[0], outKept);
    EXPECT_EQ(stage->itemParamsBuffer[1], inFrame);
}

TEST_F(Stage, RemovalsSendTheirEventsOnlyForLiveItemsAndFinishTakesTheOldestFirst) {
    auto stage = make();
    std::vector<std::string> onGroup;
    std::vector<std::shared_ptr<platform::DisplayObject>> removed;
    // The listener refers to locals of this test, so it must not be called once the body has
    // returned, although the group lives longer.
    group->addEventListener("stage", mv::Value([&](mv::Args a) -> mv::Value {
                                const auto e = mv::arg(a, 0).table();
                                EXPECT_EQ(e->get("target").as<MVStage>(), stage);
                                onGroup.push_back(e->string("phase"));
                                if (e->string("phase") == "remove") {
                                    removed.push_back(e->get("item").as<platform::DisplayObject>());
                                    EXPECT_FALSE(e->get("item").as<platform::DisplayObject>()->removed())
                                        << "still on display during remove";
                                }
                                return {};
                            }));
    // One update per record fixes the order of arrival, which firstItem, lastItem and the order of
    // removal below depend on.
    for (double x : {100, 200, 300}) {
        stage->addParamsToBuffer(record(x, 100));
        stage->update();
    }
    ASSERT_EQ(stage->items.size(), 3u);
    EXPECT_EQ(stage->firstItem()->x, 100);
    EXPECT_EQ(stage->lastItem()->x, 300);
    phases();
    onGroup.clear();

    // An item that is not live: no event, nothing changes.
    auto stranger = engine.display().newRect(0, 0, 5, 5);
    stage->removeItemFromStage(stranger);
    EXPECT_EQ(phases(), "");
    EXPECT_FALSE(stranger->removed());

    // Queued for the next update: it leaves although it is in frame.
    stage->removeItemOnUpdate(stage->lastItem());
    stage->update();
    EXPECT_EQ(phases(), "remove didRemove");
    EXPECT_EQ(stage->items.size(), 2u);

    onGroup.clear();
    removed.clear();
    // Puts a newer item behind those at 100 and 200, so finish has three to take, in the order
    // 100, 200, 400.
    stage->addParamsToBuffer(record(400, 100));
    stage->update();
    phases();
    onGroup.clear();
    stage->finish();
    EXPECT_EQ(phases(), "remove didRemove remove didRemove remove didRemove");
    // Three items with two phases each make 6.
    EXPECT_EQ(onGroup.size(), 6u) << "the group's listeners hear them first";
    ASSERT_EQ(removed.size(), 3u);
    EXPECT_EQ(removed[0]->x, 100);
    EXPECT_EQ(removed[2]->x, 400);
    EXPECT_TRUE(stage->items.empty());
    EXPECT_TRUE(stage->itemsToRemove.empty());
    EXPECT_TRUE(stage->itemParamsBuffer.empty());
}

// The buffer counts as low while it holds fewer records than minimumBufferSize. The check runs
// when the stage is created, on an update and on setConfiguration, and gives one event and one
// hook call each time.
TEST_F(Stage, ALowBufferIsReportedOnEveryUpdateAndConfigurationAndCallsTheRefillHook) {
    int refills = 0;
    auto configuration = mv::record({{"minimumBufferSize", 3}});
    // The first call comes while make is still running, before the test has a stage of its own to
    // name, so the hook relies on the stage passed as its argument.
    configuration->set("addNewItemParamsToBuffer", mv::Value([&](mv::Args a) -> mv::Value {
                           EXPECT_TRUE(mv::arg(a, 0).as<MVStage>() != nullptr);
                           ++refills;
                           return {};
                       }));
    auto stage = make(configuration);
    EXPECT_EQ(phases(), "lowBuffer");
    stage->addParamsToBuffer(record(900, 100));
    // Two records are still one short of 3. Both lie out of frame and are not removable, so they
    // stay buffered and both updates find the same shortage.
    stage->addParamsToBuffer(record(900, 200));
    stage->update();
    stage->update();
    EXPECT_EQ(phases(), "lowBuffer lowBuffer");
    // The empty table leaves the earlier minimum and hook in force: the event is sent again and
    // the hook runs again.
    stage->setConfiguration(mv::table());
    EXPECT_EQ(phases(), "lowBuffer");
    EXPECT_TRUE(stage->itemParamsBuffer.empty()) << "a configuration empties the buffer";
    // One call on creation, two on the updates and one on the new configuration.
    EXPECT_EQ(refills, 4);
}

TEST_F(Stage, RecordsAListenerAddsDuringAnUpdateWaitForTheNextOne) {
    auto stage = make();
    bool added = false;
    group->addEventListener("stage", mv::Value([&](mv::Args a) -> mv::Value {
                                // The flag limits this to one record; without it, the add of the
                                // second item would queue a third.
                                if (!added && mv::arg(a, 0).table()->string("phase") == "add") {
                                    added = true;
                                    // The new record is in frame and has no trigger tick, so
                                    // nothing but the timing of its arrival keeps it waiting.
                                    stage->addParamsToBuffer(record(150, 100));
                                }
                                return {};
                            }));
    stage->addParamsToBuffer(record(100, 100));
    stage->update();
    EXPECT_EQ(stage->items.size(), 1u);
    EXPECT_EQ(stage->itemParamsBuffer.size(), 1u);
    stage->update();
    EXPECT_EQ(stage->items.size(), 2u);
}

TEST_F(Stage, FramesAndOffsetsFollowTheGroup) {
    auto stage = make();
    // The frames stay put on the screen while the group moves, so a frame in the group's own
    // coordinates shifts the opposite way: left is -30 - 100 = -130 and bottom is 350 - 50 = 300.
    group->x = 100;
    group->y = 50;
    const platform::Point offset = stage->getStageOffset();
    EXPECT_DOUBLE_EQ(offset.x, -100);
    EXPECT_DOUBLE_EQ(offset.y, -50);
    const auto local = stage->getInsertFrame();
    EXPECT_DOUBLE_EQ(local.left, -130);
    EXPECT_DOUBLE_EQ(local.bottom, 300);
    // The record's rect goes the other way, from group to screen coordinates: x 0..20 becomes
    // 100..120, and the top edge 10 - 5 = 5 becomes 55.
    const auto r = stage->getItemParamsRect(*record(10, 10, 20, 10));
    EXPECT_DOUBLE_EQ(r.left, 100);
    EXPECT_DOUBLE_EQ(r.top, 55);
    EXPECT_DOUBLE_EQ(r.right, 120);
}

}  // namespace
