/*
 * Plays small animations on a three-bone skeleton and checks data sharing, mixing, state order,
 * attachments, callbacks and the life cycle. SetUp writes the rig and its picture and registers
 * the sheet's module, and options ties them together. A skeleton made with a gameObject advances
 * by itself: after gameObject_start it listens for enterFrame events, which the tests send with
 * times of their own choosing. Without a gameObject, the test updates and applies the states
 * itself. Most results are read as the arm's rotation, since the animations hold it at different
 * angles.
 */
#include "mvlibrary/world/MVSkeleton.h"

#include "mvlibrary/ui/StyleRig.h"
#include "platform/DisplayFixtures.h"
#include "platform/core/Events.h"
#include "platform/display/ImageSheet.h"
#include "platform/io/Files.h"

#include <string>
#include <vector>

using mvlibrary::MVSkeleton;

namespace {

// A rig authored at four times its size: a body with an arm; animations that each hold the arm at
// their own angle (walk 10, blink 20, hit 30), a "wave" that moves it from 0 to 90 in a second and
// fires "step" at 0.5, and "eyes" that hides the arm's picture.
constexpr const char* kRig = R"({
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": -40}, {"name": "arm", "parent": "body", "x": 40}],
  "slots": [{"name": "body", "bone": "body", "attachment": "hero/body"}, {"name": "arm", "bone": "arm", "attachment": "hero/arm"}],
  "skins": {
    "default": {"body": {"hero/body": {"width": 40, "height": 40}}, "arm": {"hero/arm": {"width": 40, "height": 20}}},
    "plain": {"arm": {"hero/arm": {"path": "arm", "width": 40, "height": 20}}}
  },
  "events": {"step": {"int": 3}},
  "animations": {
    "walk": {"bones": {"arm": {"rotate": [[0, 10], [1, 10]]}}},
    "blink": {"bones": {"arm": {"rotate": [[0, 20], [1, 20]]}}},
    "hit": {"bones": {"arm": {"rotate": [[0, 30], [1, 30]]}}},
    "wave": {"bones": {"arm": {"rotate": [[0, 0], [1, 90]]}}, "events": [{"time": 0.5, "name": "step"}]},
    "eyes": {"attachments": {"arm": [[0, null]]}}
  }
})";

class Skeletons : public StyleRig {
protected:
    void SetUp() override {
        // The folder has to exist before the rig and the picture can be written into it.
        std::filesystem::create_directories(folder / "skeletons");
        (void)platform::files::write((folder / "skeletons/hero.json").string(), kRig);
        // The sheet: "body" 10 × 10 red at (0, 0), "arm" 10 × 5 green at (10, 0).
        fixtures::writePng(folder / "skeletons/Hero-sheet.png", 20, 10, [](int x, int y) -> std::uint32_t {
            if (x < 10) return fixtures::kRed;
            return y < 5 ? fixtures::kGreen : fixtures::kClear;
        });
        auto sheet =
            mv::record({{"frames", mv::list({fixtures::frame(0, 0, 10, 10), fixtures::frame(10, 0, 10, 5)})},
                        {"sheetContentWidth", 20},
                        {"sheetContentHeight", 10}});
        // Frame numbers count from 1, so "body" is the first frame of the list above and "arm" the
        // second.
        auto index = mv::record({{"body", 1}, {"arm", 2}});
        auto info =
            mv::record({{"getSheet", [sheet](mv::Args) { return sheet; }},
                        {"getFrameIndex", [index](mv::Args a) { return index->get(mv::arg(a, 0)); }}});
        // The module's name is baseSheetInfoPath followed by the sheet's name, just as the
        // picture's path is baseImageSheetFolder followed by that name and .png.
        engine.modules().define("assets.Test.Hero-sheet",
                                [info](platform::Engine&) { return mv::Value(info); });
    }
    mv::TablePtr options(mv::TablePtr states, mv::TablePtr more = mv::table()) {
        auto o = mv::record({{"json", "skeletons/hero.json"},
                             {"mixes", mv::table()},
                             {"animationStates", states},
                             {"baseImageSheetFolder", "skeletons/"},
                             {"baseSheetInfoPath", "assets.Test."}});
        // Copied last, so a test can replace one of the standard options as well as add its own.
        more->forEach([&o](const mv::Value& k, const mv::Value& v) { o->set(k, v); });
        return o;
    }
    static mv::TablePtr state(std::initializer_list<mv::Value> animations) {
        return mv::record({{"animations", mv::Table::list(animations)}});
    }
    std::shared_ptr<MVSkeleton> animated(mv::TablePtr states, mv::TablePtr more = mv::table()) {
        // The presence of a gameObject gives the skeleton its life cycle; an empty table is
        // enough. It is written into the caller's record.
        if (!more->has("gameObject")) more->set("gameObject", mv::table());
        auto s = MVSkeleton::create(engine, options(std::move(states), more));
        engine.stage()->insert(s->group());
        return s;
    }
    // Takes a point in time in milliseconds, not a duration. A skeleton steps by the difference
    // from the frame before, so 1000 followed by 1250 advances it by a quarter of a second.
    void frame(double ms) {
        auto e = platform::makeEvent("enterFrame");
        e->set("time", ms);
        engine.runtime().dispatchEvent(e);
    }
    // Reads the bone as it stands, so an animation shows here only after its state has been
    // applied.
    static double arm(MVSkeleton& s) { return s.findBone("arm")->rotation; }
    std::filesystem::path folder{StyleRig::resources.path()};
};

TEST_F(Skeletons, SkeletonsOfOneFileShareItsDataWhichIsReadOnce) {
    auto first = MVSkeleton::create(engine, options(mv::record({{"a", state({"walk"})}})));
    (void)platform::files::write((folder / "skeletons/hero.json").string(), "{not a skeleton");
    // The file is already broken at this point, so a second read would make this call fail.
    auto second = MVSkeleton::create(engine, options(mv::record({{"a", state({"walk"})}})));
    EXPECT_EQ(first->data(), second->data()) << "the second came from the cache, not the broken file";
    // Bone 1 is the body, whose authored y of -40 becomes -40 / 4 = -10.
    EXPECT_DOUBLE_EQ(first->data()->bones[1].y, -10) << "read at a quarter of its size";
    // Both owners have to let go: while either one lives, its data would be found again and the
    // broken file never opened.
    first.reset();
    second.reset();
    const std::string stop = failure([&] { MVSkeleton::create(engine, options(mv::table())); });
    EXPECT_NE(stop.find("cannot read the skeleton skeletons/hero.json: not JSON"), std::string::npos)
        << "once no skeleton holds it the data goes, and the file is read again: " << stop;
}

TEST_F(Skeletons, MissingOptionsStopWithTheirName) {
    auto o = options(mv::table());
    // Setting an empty value is how the key is taken out of the record again.
    o->set("mixes", mv::Value());
    EXPECT_EQ(failure([&] { MVSkeleton::create(engine, o); }), "ERROR : MVSkeleton : new - mixes expected");
    o = options(mv::table());
    o->set("animationStates", mv::Value());
    EXPECT_EQ(failure([&] { MVSkeleton::create(engine, o); }),
              "ERROR : MVSkeleton : new - animationStates expected");
}

TEST_F(Skeletons, TheMixesOfTheOptionsAreSetOnTheStateData) {
    auto o = options(mv::record({{"a", state({"walk", "wave"})}}));
    // "fly" isn't an animation of the rig, so that mix is reported once and skipped, while the
    // others are still set. The empty table for "wave" sets no mix.
    o->set("mixes", mv::record({{"walk", mv::record({{"wave", 0.5}, {"fly", 0.2}})}, {"wave", mv::table()}}));
    auto s = MVSkeleton::create(engine, o);
    const auto& data = *s->data();
    EXPECT_DOUBLE_EQ(s->stateData->mix(data.findAnimation("walk"), data.findAnimation("wave")), 0.5);
    // A mix counts in one direction only: walk to wave takes 0.5 seconds, wave to walk stays at 0.
    EXPECT_DOUBLE_EQ(s->stateData->mix(data.findAnimation("wave"), data.findAnimation("walk")), 0);
    EXPECT_EQ(printedCount("WARNING : MVSkeleton : new - no animation for the mix walk -> fly"), 1u);
    // Halfway through the mix the arm stands halfway from walk's 10 to where wave has got to.
    s->setAnimationByName("walk", true);
    s->setAnimationByName("wave", true);
    auto& a = *s->states.byName.at("a");
    // A quarter of a second is half of the 0.5-second mix, and by then wave has turned the arm to
    // 90 × 0.25 = 22.5. The result is 10 + 12.5 × 0.5 = 16.25.
    a.update(0.25);
    a.apply(*s);
    EXPECT_NEAR(s->findBone("arm")->rotation, 10 + (22.5 - 10) * 0.5, 1e-9);
}

// States named in zIndex keep its order; the others come first; the first of the list is applied last.
TEST_F(Skeletons, StatesAreOrderedByZIndexAndTheFirstPrevails) {
    struct Case {
        std::vector<std::string> zIndex, states;
        std::vector<std::string> index;
        double arm;
    };
    // "hit" isn't in the first zIndex, so it goes to the front of the index and its 30 degrees
    // win. "ghost" names no state and is passed over. The last case swaps the two names and with
    // them the winner.
    const Case cases[] = {
        {{"walk", "blink"}, {"walk", "blink", "hit"}, {"hit", "walk", "blink"}, 30},
        {{"walk", "ghost", "blink"}, {"walk", "blink"}, {"walk", "blink"}, 10},
        {{"blink", "walk"}, {"walk", "blink"}, {"blink", "walk"}, 20},
    };
    for (const Case& c : cases) {
        auto states = mv::table();
        auto zIndex = mv::table();
        for (const auto& name : c.zIndex)
            zIndex->append(name);
        // zIndex sits in the same record as the states, so it has to be told apart from a state of
        // that name.
        states->set("zIndex", zIndex);
        for (const auto& name : c.states)
            states->set(name, state({name}));
        // Counted before the skeleton is made, with zIndex included, to show that sorting the
        // states takes nothing out of the record.
        const std::size_t fields = states->count();
        auto s = animated(states);
        EXPECT_EQ(s->states.index, c.index);
        EXPECT_EQ(states->count(), fields) << "the caller's record is not changed";
        // Starting comes first because it resets the pose and begins the listening for frames.
        s->gameObject_start();
        for (const auto& name : c.states)
            s->setAnimationByName(name, true);
        // The first frame only sets the starting time and steps by 0; the second one advances the
        // states by 0.1 seconds.
        frame(0);
        frame(100);
        EXPECT_DOUBLE_EQ(arm(*s), c.arm) << c.index.front();
        s->group()->removeSelf();
    }
}

TEST_F(Skeletons, AnAnimationBelongsToTheStateAddedLast) {
    // Both states list "wave". The zIndex fixes the order in which they are added, so "second"
    // comes last and takes the animation over.
    auto s = MVSkeleton::create(engine, options(mv::record({{"zIndex", mv::list({"first", "second"})},
                                                            {"first", state({"walk", "wave"})},
                                                            {"second", state({"wave"})}})));
    EXPECT_EQ(s->stateForAnimation.at("walk"), "first");
    EXPECT_EQ(s->stateForAnimation.at("wave"), "second");
    s->setAnimationByName("wave", false);
    s->setAnimationByName("fly", false);  // no state plays it: nothing happens
    s->addAnimationByName("fly", false);
    // Only the owning state's track is touched: "first" also lists "wave" but stays empty.
    EXPECT_EQ(s->getCurrentAnimationData("first"), nullptr);
    ASSERT_TRUE(s->getCurrentAnimationData("second"));
    EXPECT_EQ(s->getCurrentAnimationData("second")->animation->name, "wave");
    // Adding to a track on which nothing plays makes the animation current at once, with no frame
    // in between.
    s->addAnimationByName("walk", true);
    EXPECT_EQ(s->getCurrentAnimationData("first")->animation->name, "walk");
}

TEST_F(Skeletons, AttachmentsAreFramesOfTheSheetTheirNameGives) {
    auto s = MVSkeleton::create(engine, options(mv::record({{"a", state({"walk"})}})));
    // The images of a slot are found by attachment name. The part before the slash leads to the
    // sheet "Hero-sheet", the part after it to the frame.
    auto arm = std::dynamic_pointer_cast<platform::SheetImage>(s->findSlot("arm")->images.at("hero/arm"));
    ASSERT_TRUE(arm) << "\"hero/arm\" is the image \"arm\" of \"Hero-sheet\"";
    EXPECT_EQ(arm->frameNumber(), 2u);
    EXPECT_EQ(arm->sheet()->texture(),
              engine.textures().load(engine.resourcePath("skeletons/Hero-sheet.png")));
    EXPECT_NEAR(arm->xScale, 1, 1e-9) << "40 authored units at a quarter fill the 10-unit frame";
    // The authored height of 20 becomes 5 at a quarter, which is the height of the arm's frame.
    EXPECT_NEAR(arm->yScale, 1, 1e-9);
    // This skin gives the arm the path "arm", which has no slash. The change still succeeds: a
    // warning is printed, an empty entry is stored under the new name and the former image is
    // hidden.
    EXPECT_TRUE(s->changeSkin("plain"));
    EXPECT_EQ(
        printedCount("WARNING : MVSkeleton : createImage - no sheet and image in the attachment name \"arm\" "
                     "(expected sheet/image)"),
        1u);
    EXPECT_FALSE(s->findSlot("arm")->images.at("hero/arm")->isVisible);
    EXPECT_EQ(s->findSlot("arm")->images.at("arm"), nullptr) << "a name without a sheet draws nothing";
    // A skin that the rig doesn't have is refused with false.
    EXPECT_FALSE(s->changeSkin("gold"));

    std::vector<std::string> asked;
    // Replaces the standard splitting of attachment names. It answers "body" whatever it is asked,
    // so the arm's slot must show frame 1 instead of 2.
    auto split = mv::record({{"namesFromDataPath", [&asked](mv::Args a) {
                                  asked.push_back(mv::arg(a, 0).string());
                                  return mv::record({{"sheetName", "Hero-sheet"}, {"imageName", "body"}});
                              }}});
    auto custom = MVSkeleton::create(engine, options(mv::record({{"a", state({"walk"})}}), split));
    // Each attachment is asked about once while the skeleton is made, in the order of the slots.
    EXPECT_EQ(asked, (std::vector<std::string>{"hero/body", "hero/arm"}));
    auto image =
        std::dynamic_pointer_cast<platform::SheetImage>(custom->findSlot("arm")->images.at("hero/arm"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frameNumber(), 1u);
}

TEST_F(Skeletons, StateCallbacksGetTheSkeletonFirst) {
    std::vector<std::string> calls;
    std::shared_ptr<MVSkeleton> made;
    // Captures made by reference because the callbacks are built before the skeleton exists. It is
    // assigned by the time an animation calls them.
    auto record = [&calls, &made](const char* what) {
        return mv::Value([&calls, &made, what](mv::Args a) -> mv::Value {
            std::string line = what;
            EXPECT_EQ(mv::arg(a, 0).as<MVSkeleton>(), made);
            line += " " + mv::arg(a, 1).as<platform::TrackEntry>()->animation->name;
            line += " " + mv::arg(a, 2).toString();
            // The fourth argument depends on the callback: onEvent passes a table with the event's
            // name, onComplete a number, and the other two neither of these.
            if (mv::arg(a, 3).isTable()) line += " " + mv::arg(a, 3).table()->string("name");
            if (mv::arg(a, 3).isNumber()) line += " " + mv::arg(a, 3).toString();
            calls.push_back(line);
            return {};
        });
    };
    auto description = state({"wave", "walk"});
    for (const char* name : {"onStart", "onEnd", "onComplete", "onEvent"})
        description->set(name, record(name));
    made = animated(mv::record({{"a", description}}));
    made->gameObject_start();
    made->setAnimationByName("wave", false, 1);
    made->addAnimationByName("walk", false, 1);
    // The times are chosen around the one-second wave: 600 ms passes its event at 0.5, and 1200 ms
    // passes its end. That second frame completes and ends wave and then starts the queued walk,
    // in this order.
    frame(0);
    frame(600);
    frame(1200);
    EXPECT_EQ(calls, (std::vector<std::string>{"onStart wave 1", "onEvent wave 1 step", "onComplete wave 1 1",
                                               "onEnd wave 1", "onStart walk 1"}));
}

TEST_F(Skeletons, TheFirstFrameAfterAResumeStepsByNothing) {
    std::vector<double> seen;
    auto more = mv::record({{"enterFrameCallback", [&seen](mv::Args a) {
                                 auto s = mv::arg(a, 0).as<MVSkeleton>();
                                 const auto e = s->getCurrentAnimationData("a");
                                 // The time is taken before the step, so each value shows where
                                 // the previous frame left the track. -1 would mean that nothing
                                 // is playing.
                                 seen.push_back(e ? e->time : -1);  // before the states advance
                                 return mv::Value();
                             }}});
    auto s = animated(mv::record({{"a", state({"wave"})}}), more);
    s->gameObject_start();
    s->setAnimationByName("wave", false);
    frame(1000);  // the first frame after the start steps by 0
    frame(1250);
    // One step of 0.25 seconds turns the arm by 90 × 0.25.
    EXPECT_NEAR(arm(*s), 22.5, 1e-9);
    s->gameObject_pause();
    // The mark outlives the resume: the first frame after it sees the mark, steps by nothing and
    // clears it.
    EXPECT_TRUE(s->justPaused);
    EXPECT_TRUE(s->enterFrameListener().isNil());
    frame(2250);
    frame(3250);
    EXPECT_NEAR(arm(*s), 22.5, 1e-9) << "paused: no frame reaches it";
    s->gameObject_resume();
    // Measured from the last frame it saw, at 1250, this step would be 2.25 seconds and carry wave
    // past its end.
    frame(3500);
    EXPECT_FALSE(s->justPaused);
    EXPECT_NEAR(arm(*s), 22.5, 1e-9) << "the two paused seconds are not counted";
    frame(3750);
    EXPECT_NEAR(arm(*s), 45, 1e-9);
    // Four frames reached the callback, and the two sent during the pause are absent. The first
    // 0.25 is from the frame after the resume, the second shows that this frame added no time.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 0.25, 0.25}));
}

TEST_F(Skeletons, StartingResetsThePoseUnlessToldNotTo) {
    struct Case {
        bool keep;
        double arm;
    };
    for (const Case c : {Case{true, 77}, Case{false, 0}}) {
        auto s = animated(mv::record({{"a", state({"walk"})}}));
        // Turned by hand before the start, and no frame is sent, so only the start itself can
        // change it. The rig gives the arm no rotation, so its setup pose is 0.
        s->findBone("arm")->rotation = 77;
        if (c.keep)
            s->gameObject_start(mv::Value(mv::record({{"doNotSetToSetupPose", true}})));
        else
            s->gameObject_start();
        EXPECT_DOUBLE_EQ(arm(*s), c.arm);
        s->group()->removeSelf();
    }
}

TEST_F(Skeletons, ChangingTheSkinReturnsToTheSetupPose) {
    auto s = MVSkeleton::create(engine, options(mv::record({{"a", state({"eyes"})}})));
    s->findBone("arm")->rotation = 45;
    // Both the bone and the slot are taken out of the setup pose, as changing the skin has to
    // restore the two of them.
    s->findSlot("arm")->attachment = "";
    ASSERT_TRUE(s->changeSkin("default"));
    EXPECT_DOUBLE_EQ(arm(*s), 0);
    EXPECT_EQ(s->findSlot("arm")->attachment, "hero/arm");
    EXPECT_TRUE(s->findSlot("arm")->images.at("hero/arm")->isVisible);
}

TEST_F(Skeletons, RemovingTheGroupStopsTheSkeletonAndClearsItsTracks) {
    std::vector<std::string> calls;
    auto description = state({"walk"});
    description->set("onEnd", [&calls](mv::Args) {
        calls.push_back("end");
        return mv::Value();
    });
    // The owner's onStop sits under callbacks in the gameObject. It runs after the tracks are
    // cleared, so the state's onEnd is recorded first.
    auto s = animated(
        mv::record({{"a", description}}),
        mv::record({{"gameObject", mv::record({{"callbacks", mv::record({{"onStop", [&calls](mv::Args) {
                                                                              calls.push_back("stop");
                                                                              return mv::Value();
                                                                          }}})}})}}));
    s->gameObject_start();
    s->setAnimationByName("walk", true);
    frame(0);
    ASSERT_TRUE(s->enterFrameListener().isFunction());
    // The test still holds the skeleton, so it is the removal of its group that stops it, not its
    // destruction.
    s->group()->removeSelf();
    EXPECT_EQ(calls, (std::vector<std::string>{"end", "stop"})) << "the built-in step, then the callback";
    EXPECT_FALSE(s->gameObject_isAlive());
    EXPECT_EQ(s->getCurrentAnimationData("a"), nullptr);
    EXPECT_TRUE(s->enterFrameListener().isNil());
    EXPECT_FALSE(engine.runtime().hasEventListener("enterFrame"));
}

TEST_F(Skeletons, WithoutTheLifeCycleTheOwnerDrivesTheStates) {
    auto s = MVSkeleton::create(engine, options(mv::record({{"a", state({"wave"})}})));
    engine.stage()->insert(s->group());
    s->setAnimationByName("wave", true);
    // Resuming doesn't start any listening here, since the skeleton was made without a gameObject.
    s->resumeAllAnimations();
    EXPECT_FALSE(engine.runtime().hasEventListener("enterFrame"));
    // Nothing listens for this frame, so the arm stays at 0.
    frame(500);
    EXPECT_DOUBLE_EQ(arm(*s), 0);
    // Updating moves the state's time on and applying writes the pose to the bones, so both are
    // needed: 90 × 0.5 = 45.
    s->states.byName.at("a")->update(0.5);
    s->states.byName.at("a")->apply(*s);
    EXPECT_DOUBLE_EQ(arm(*s), 45);
}

}  // namespace
