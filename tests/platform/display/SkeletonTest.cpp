/*
 * Tests skeletal animation from its JSON to the posed images. Parsed data is shared and read-only;
 * a skeleton holds a pose built from it, animations write their keyed values into that pose, and
 * an animation state decides which animations play on which track. A state is moved on by update,
 * which also reports what the play head passed, and touches a skeleton only on apply. Images
 * follow the bones only when updateWorldTransform is called, so tests that look at images call it
 * after changing the pose.
 */
#include "platform/display/Skeleton.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::AnimationState;
using platform::AnimationStateData;
using platform::Skeleton;
using platform::SkeletonData;

namespace {

// A root, a body 10 units right of it and an arm 10 units right of the body; two slots; the arm's
// picture is 20 × 10 units, its default image path "arm", its "red" skin image "arm-red".
constexpr const char* kRig = R"({
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "x": 10},
    {"name": "arm", "parent": "body", "x": 10, "rotate": 0}
  ],
  "slots": [
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "arm", "bone": "arm", "attachment": "arm"}
  ],
  "skins": {
    "default": {"body": {"body": {"width": 8, "height": 8}}, "arm": {"arm": {"x": 4, "width": 20, "height": 10}}},
    "red": {"arm": {"arm": {"path": "arm-red", "x": 4, "width": 20, "height": 10}}}
  },
  "events": {"step": {"int": 7, "string": "left"}},
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [[0, 0], [1, 90]]}}},
    "slide": {"bones": {"body": {"translate": [[0, 0, 0], [2, 20, -10]], "scale": [[0, 1, 1], [2, 3, 2]]}}},
    "hold10": {"bones": {"arm": {"rotate": [[0, 10], [0.5, 10]]}}},
    "hold50": {"bones": {"arm": {"rotate": [[0, 50], [0.5, 50]]}}},
    "blink": {"attachments": {"arm": [[0, "arm"], [0.1, null], [0.2, "arm"]]}},
    "steps": {"bones": {"arm": {"rotate": [[0, 0], [1, 0]]}},
              "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "step", "int": 2}, {"time": 1, "name": "step", "string": "right"}]}
  }
})";

// Parses the rig again on each call, so no two callers share data, and shows the parser's reason
// if it is refused.
std::shared_ptr<const SkeletonData> rig(double scale = 1) {
    std::string error;
    auto data = SkeletonData::parse(kRig, scale, &error);
    EXPECT_TRUE(data) << error;
    return data;
}

// A skeleton whose image hook answers squares of 10 units and records the paths it was asked for.
struct Posed {
    // The hook keeps a pointer to this object, so a Posed must stay where it was built and not be
    // copied or moved.
    explicit Posed(std::shared_ptr<const SkeletonData> d = rig()) : data(std::move(d)), skeleton(data) {
        skeleton.setImageHook([this](const platform::AttachmentData& a) {
            asked.push_back(a.path);
            return std::make_shared<platform::Rect>(10, 10);
        });
    }
    // Images are filed by path, not by attachment name, and exist only once updateWorldTransform
    // has asked for them; at() throws for a path not yet made.
    std::shared_ptr<platform::DisplayObject> image(const char* slot, const char* path) {
        return skeleton.findSlot(slot)->images.at(path);
    }
    // Must come before skeleton, which is built from it.
    std::shared_ptr<const SkeletonData> data;
    Skeleton skeleton;
    std::vector<std::string> asked;
};

TEST(SkeletonData, BadDataIsRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each case breaks one rule, and its reason is the part of the message that has to name it.
    const Case cases[] = {
        {"{not json", "not JSON"},
        {"[]", "a skeleton is a JSON record"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
         "parent \"b\" is not an earlier bone"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "a second bone \"a\""},
        {R"({"bones": [{"name": "a", "x": "1"}]})", "x must be a number"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "no bone \"b\""},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"s": {}}}})", "no slot \"s\""},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"b": {"rotate": [[0, 1]]}}}}})",
         "no bone \"b\""},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[1, 1], [0, 2]]}}}}})",
         "key frame times must not decrease"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"translate": [[0, 1]]}}}}})",
         "a key frame is [time, x, y]"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"shear": [[0, 1]]}}}}})",
         "rotate, translate or scale"},
        {R"({"animations": {"x": {"events": [{"time": 0, "name": "boom"}]}}})", "no event \"boom\""},
        {R"({"events": {"e": {"int": 1e300}}})", "int must be a whole number"},
        {R"({"events": {"e": {}}, "animations": {"x": {"events": [{"time": 0, "name": "e", "int": 0.5}]}}})",
         "int must be a whole number"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "animations": {"x": {"attachments": {"s": [[0, 3]]}}}})",
         "[time, name or null]"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(SkeletonData::parse(c.json, 1, &error), nullptr) << c.json;
        // Looks for the reason anywhere in the message, which may also say where the trouble is.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " gave: " << error;
    }
    std::string error;
    EXPECT_EQ(SkeletonData::readFile("/no/such/skeleton.json", 1, &error), nullptr);
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Throws when the property is not keyed, so a test stops there instead of reading a wrong
// timeline. The reference points into the animation, so its data must outlive it.
const platform::Animation::BoneTimeline& timeline(const platform::Animation& a,
                                                  platform::Animation::Property property) {
    for (const auto& t : a.bones)
        if (t.property == property) return t;
    throw std::runtime_error("no such timeline");
}

TEST(SkeletonData, TheScaleShrinksLengthsButNotAnglesOrFactors) {
    const auto data = rig(0.25);
    // Bone 1 is the body, set 10 from the root: 10 × 0.25 = 2.5.
    EXPECT_DOUBLE_EQ(data->bones[1].x, 2.5);
    const Skeleton s(data);
    // Slots are numbered in file order, so 1 is the arm. Its offset of 4 becomes 1 and its 20 × 10
    // size becomes 5 × 2.5.
    const platform::AttachmentData* arm = s.attachment(1, "arm");
    ASSERT_TRUE(arm);
    EXPECT_DOUBLE_EQ(arm->x, 1);
    EXPECT_DOUBLE_EQ(arm->width, 5);
    EXPECT_DOUBLE_EQ(arm->height, 2.5);
    const platform::Animation* slide = data->findAnimation("slide");
    ASSERT_TRUE(slide);
    // The second key moves by 20, a length, so it shrinks to 5; the scale key below keeps its 3.
    EXPECT_DOUBLE_EQ(timeline(*slide, platform::Animation::Property::Translate).keys[1].a, 5)
        << "translations are lengths";
    EXPECT_DOUBLE_EQ(timeline(*slide, platform::Animation::Property::Scale).keys[1].a, 3)
        << "scale factors are not";
    // The last key's time, in seconds, which the scale leaves alone too.
    EXPECT_DOUBLE_EQ(slide->duration, 2);
}

TEST(Skeleton, ImagesFollowTheBonesThroughTheirParents) {
    Posed p;
    // Only the bone's own value changes here; the arm and its picture move when the transforms are
    // worked out next.
    p.skeleton.findBone("body")->rotation = 90;  // the arm now hangs below the body
    p.skeleton.updateWorldTransform();
    const auto arm = p.image("arm", "arm");
    // Body at (10, 0) turned a quarter: the arm bone lies 10 below it, the picture 4 further on.
    EXPECT_NEAR(arm->x, 10, 1e-9);
    EXPECT_NEAR(arm->y, 14, 1e-9);
    EXPECT_NEAR(arm->rotation, 90, 1e-9);
    EXPECT_NEAR(arm->xScale, 2, 1e-9) << "the 10-unit image stretched to the attachment's 20";
    EXPECT_NEAR(arm->yScale, 1, 1e-9);
    EXPECT_EQ(p.asked, (std::vector<std::string>{"body", "arm"}));
    // The picture made the first time is kept under its path and used again.
    p.skeleton.updateWorldTransform();
    EXPECT_EQ(p.asked.size(), 2u) << "an image is asked for once";
    // Slot order is draw order: the arm's group above the body's.
    EXPECT_EQ(p.skeleton.group()->child(1), p.skeleton.findSlot("arm")->group);
}

TEST(Skeleton, SkinsFallBackToTheDefaultSkin) {
    Posed p;
    // An unknown skin is refused, and the tests of a name's result run before the valid one is
    // set.
    EXPECT_FALSE(p.skeleton.setSkin("blue"));
    ASSERT_TRUE(p.skeleton.setSkin("red"));
    p.skeleton.updateWorldTransform();
    // The red skin has no entry for the body's slot, so the lookup goes on to the default skin.
    EXPECT_EQ(p.asked, (std::vector<std::string>{"body", "arm-red"}))
        << "the body comes from the default skin";
    EXPECT_TRUE(p.image("arm", "arm-red")->isVisible);
    ASSERT_TRUE(p.skeleton.setSkin("default"));
    p.skeleton.updateWorldTransform();
    // The picture of the former skin is kept but hidden: at() would throw if it had been dropped.
    EXPECT_FALSE(p.image("arm", "arm-red")->isVisible);
    EXPECT_TRUE(p.image("arm", "arm")->isVisible);
}

TEST(Skeleton, ASlotWithoutAnImageDrawsNothing) {
    const auto data = rig();
    Skeleton s(data);
    s.setImageHook([](const platform::AttachmentData& a) -> std::shared_ptr<platform::DisplayObject> {
        if (a.path == "arm") return nullptr;
        return std::make_shared<platform::Rect>(4, 4);
    });
    // No skin has this name, while the arm has an attachment but gets no image from the hook;
    // either way the slot's group stays empty.
    s.findSlot("body")->attachment = "nothing-by-that-name";
    s.updateWorldTransform();
    EXPECT_EQ(s.findSlot("arm")->group->numChildren(), 0u);
    EXPECT_EQ(s.findSlot("body")->group->numChildren(), 0u);
}

// Each animation keys one part; the value at a time is linear between its keys, held outside them.
TEST(Animation, KeyedValuesAreLinearAndHeldOutsideTheKeys) {
    struct Case {
        const char* animation;
        double time;
        double armRotation, bodyX, bodyY, bodyScaleX;
    };
    // Keyed moves are added to the setup pose: halfway through the slide the body is at 10 + 10 =
    // 20 across and -5 down, with its scale halfway from 1 to 3. Times of -1 and 3 for the swing
    // take its first and last key.
    const Case cases[] = {
        {"swing", 0.5, 45, 10, 0, 1}, {"swing", -1, 0, 10, 0, 1},  {"swing", 3, 90, 10, 0, 1},
        {"slide", 1, 0, 20, -5, 2},   {"slide", 2, 0, 30, -10, 3},
    };
    for (const Case& c : cases) {
        // A new skeleton for each case, since a value not keyed would otherwise stay from the case
        // before.
        Posed p;
        p.data->findAnimation(c.animation)->apply(p.skeleton, c.time, 1);
        EXPECT_DOUBLE_EQ(p.skeleton.findBone("arm")->rotation, c.armRotation) << c.animation << " " << c.time;
        EXPECT_DOUBLE_EQ(p.skeleton.findBone("body")->x, c.bodyX) << c.animation << " " << c.time;
        EXPECT_DOUBLE_EQ(p.skeleton.findBone("body")->y, c.bodyY) << c.animation << " " << c.time;
        EXPECT_DOUBLE_EQ(p.skeleton.findBone("body")->scaleX, c.bodyScaleX) << c.animation << " " << c.time;
    }
}

TEST(Animation, ApplyingSetsOnlyWhatItKeysSoAnimationsLayer) {
    Posed p;
    p.data->findAnimation("swing")->apply(p.skeleton, 1, 1);
    p.data->findAnimation("slide")->apply(p.skeleton, 2, 1);
    EXPECT_DOUBLE_EQ(p.skeleton.findBone("arm")->rotation, 90) << "the slide keys no arm";
    EXPECT_DOUBLE_EQ(p.skeleton.findBone("body")->x, 30);
    // Attachment keys switch and do not blend: at 0.15 the key at 0.1 still holds, and its null
    // becomes an empty name.
    p.data->findAnimation("blink")->apply(p.skeleton, 0.15, 1);
    EXPECT_EQ(p.skeleton.findSlot("arm")->attachment, "");
    EXPECT_DOUBLE_EQ(p.skeleton.findBone("arm")->rotation, 90);
    p.skeleton.updateWorldTransform();
    // The transforms were first worked out while the arm was hidden, so its picture was never
    // asked for.
    EXPECT_EQ(p.skeleton.findSlot("arm")->images.count("arm"), 0u) << "no image for a hidden attachment";
    // Puts back both the bones' values and the slots' attachments, undoing all three animations.
    p.skeleton.setToSetupPose();
    EXPECT_DOUBLE_EQ(p.skeleton.findBone("arm")->rotation, 0);
    EXPECT_EQ(p.skeleton.findSlot("arm")->attachment, "arm");
}

// The record of a state's callbacks, one line each.
struct Recorder {
    // Takes over the state's listeners with callbacks that point back here, so the recorder must
    // stay in place for as long as the state may call them.
    explicit Recorder(AnimationState& state) {
        state.listener.onStart = [this](platform::TrackEntry& e, int t) { add("start", e, t); };
        state.listener.onEnd = [this](platform::TrackEntry& e, int t) { add("end", e, t); };
        state.listener.onComplete = [this](platform::TrackEntry& e, int t, int loops) {
            add("complete", e, t, " " + std::to_string(loops));
        };
        state.listener.onEvent = [this](platform::TrackEntry& e, int t, const platform::Event& ev) {
            add("event", e, t,
                " " + ev.data->name + " " + std::to_string(ev.intValue) + " " + ev.stringValue);
        };
    }
    // A line reads kind, animation, track, then any details, as in "event steps 0 step 7 left".
    void add(const char* what, const platform::TrackEntry& e, int track, const std::string& more = "") {
        lines.push_back(std::string(what) + " " + e.animation->name + " " + std::to_string(track) + more);
    }
    // Empties the record as it returns it, so each check sees only what came since the last one.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

struct Played {
    // The members are built in the order declared: the state needs the data, and the recorder
    // needs the state.
    Played() : data(std::make_shared<AnimationStateData>(rig())), state(data), recorder(state) {}
    std::shared_ptr<AnimationStateData> data;
    AnimationState state;
    Recorder recorder;
};

using Lines = std::vector<std::string>;

TEST(AnimationState, CallbacksComeInTheOrderThePlayHeadMeetsThem) {
    Played p;
    ASSERT_TRUE(p.state.setAnimation(0, "steps", false));
    // The delay counts from the end of "steps", which lasts 1 s, so "swing" is due at 1.5.
    ASSERT_TRUE(p.state.addAnimation(0, "swing", false, 0.5));
    EXPECT_EQ(p.recorder.take(), Lines{"start steps 0"});
    p.state.update(0);
    EXPECT_EQ(p.recorder.take(), Lines{"event steps 0 step 7 left"})
        << "a key at 0 fires on the first update";
    p.state.update(0.5);
    EXPECT_EQ(p.recorder.take(), Lines{"event steps 0 step 2 left"})
        << "a key's own values replace the declared";
    // The head goes from 0.5 to 1.25, past the last key and the end; the entry stays current
    // because the next is not due until 1.5.
    p.state.update(0.75);
    EXPECT_EQ(p.recorder.take(), (Lines{"event steps 0 step 7 right", "complete steps 0 1"}));
    // The head would reach 1.75; the switch falls at 1.5, which leaves 0.25 for the new entry.
    p.state.update(0.5);
    EXPECT_EQ(p.recorder.take(), (Lines{"end steps 0", "start swing 0"}))
        << "the queued one waited its delay";
    EXPECT_NEAR(p.state.current(0)->time, 0.25, 1e-9) << "it keeps the time left over";
    p.state.update(5);
    EXPECT_EQ(p.recorder.take(), Lines{"complete swing 0 1"});
    p.state.update(5);
    EXPECT_TRUE(p.recorder.take().empty()) << "a finished entry completes once";
    // Clearing ends the entry even though it completed long before; completing alone does not
    // report an end.
    p.state.clearTracks();
    EXPECT_EQ(p.recorder.take(), Lines{"end swing 0"});
    EXPECT_EQ(p.state.current(0), nullptr);
}

TEST(AnimationState, ALoopCompletesEveryRoundAndFiresItsKeysEachTime) {
    Played p;
    p.state.setAnimation(1, "steps", true);
    p.recorder.take();
    // Two whole rounds and a quarter of a third. The key at 1 fires before its round completes,
    // and the key at 0 fires again as the next round begins.
    p.state.update(2.25);
    EXPECT_EQ(p.recorder.take(),
              (Lines{"event steps 1 step 7 left", "event steps 1 step 2 left", "event steps 1 step 7 right",
                     "complete steps 1 1", "event steps 1 step 7 left", "event steps 1 step 2 left",
                     "event steps 1 step 7 right", "complete steps 1 2", "event steps 1 step 7 left"}));
    // Queued behind a loop: after the round in progress, not after the first.
    p.state.addAnimation(1, "swing", false, 0);
    // From 2.25 to 2.75 only the key at 2.5 is passed; the third round ends in the next update, at
    // 3.
    p.state.update(0.5);
    EXPECT_EQ(p.recorder.take(), Lines{"event steps 1 step 2 left"});
    p.state.update(0.5);
    EXPECT_EQ(p.recorder.take(),
              (Lines{"event steps 1 step 7 right", "complete steps 1 3", "end steps 1", "start swing 1"}));
}

TEST(AnimationState, AnUnknownAnimationChangesNothing) {
    Played p;
    const auto swing = p.state.setAnimation(0, "swing", true);
    EXPECT_EQ(p.state.setAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(p.state.addAnimation(0, "fly", true, 0), nullptr);
    EXPECT_EQ(p.state.current(0), swing);
    // The refused names caused no callback, neither an end for "swing" nor a start.
    EXPECT_EQ(p.recorder.take(), Lines{"start swing 0"});
}

TEST(AnimationState, ABoneHalfwayThroughAMixStandsHalfwayBetweenTheTwo) {
    Played p;
    // Both names must be known, or the mix is refused.
    ASSERT_TRUE(p.data->setMix("hold10", "hold50", 0.2));
    EXPECT_FALSE(p.data->setMix("hold10", "fly", 0.2));
    Posed posed(p.data->skeletonData());
    p.state.setAnimation(0, "hold10", true);
    p.state.update(0.1);
    p.state.setAnimation(0, "hold50", true);
    // 0.1 of the 0.2 s mix has gone, so the arm stands at 10 + (50 - 10) × 0.5 = 30.
    p.state.update(0.1);
    p.state.apply(posed.skeleton);
    EXPECT_NEAR(posed.skeleton.findBone("arm")->rotation, 30, 1e-9);
    p.state.update(0.1);
    p.state.apply(posed.skeleton);
    EXPECT_NEAR(posed.skeleton.findBone("arm")->rotation, 50, 1e-9);
    EXPECT_EQ(p.state.current(0)->mixingFrom, nullptr) << "the mix is over";
    // Without a mix the new animation takes over at once.
    p.state.setAnimation(0, "hold10", true);
    // The mix was set from hold10 to hold50 only, so the way back has none, and apply shows the
    // change without an update in between.
    p.state.apply(posed.skeleton);
    EXPECT_NEAR(posed.skeleton.findBone("arm")->rotation, 10, 1e-9);
}

TEST(AnimationState, AQueuedEntryMixesInFromItsMomentWithTheTimeLeftOver) {
    Played p;
    ASSERT_TRUE(p.data->setMix("hold10", "hold50", 0.2));
    Posed posed(p.data->skeletonData());
    p.state.setAnimation(0, "hold10", false);
    // A delay of 0 queues it for the moment hold10 ends, at 0.5.
    p.state.addAnimation(0, "hold50", true, 0);
    p.state.update(0.6);  // hold10 lasts 0.5: hold50 has mixed in for 0.1 of its 0.2
    p.state.apply(posed.skeleton);
    EXPECT_NEAR(posed.skeleton.findBone("arm")->rotation, 30, 1e-9);
    EXPECT_NEAR(p.state.current(0)->time, 0.1, 1e-9);
    // hold10 is reported as ended when hold50 starts, although it still counts in the pose until
    // the mix is over.
    EXPECT_EQ(p.recorder.take(),
              (Lines{"start hold10 0", "complete hold10 0 1", "end hold10 0", "start hold50 0"}));
}

TEST(AnimationState, TracksApplyInAscendingOrder) {
    Played p;
    Posed posed(p.data->skeletonData());
    // Track 1 is set first so that the order of the calls cannot explain the result: track 0 is
    // applied first and track 1 writes over it.
    p.state.setAnimation(1, "hold50", true);
    p.state.setAnimation(0, "hold10", true);
    p.state.update(0.1);
    p.state.apply(posed.skeleton);
    EXPECT_DOUBLE_EQ(posed.skeleton.findBone("arm")->rotation, 50);
}

TEST(AnimationState, ACallbackMaySetAnotherAnimation) {
    Played p;
    // Replaces only the recorder's own complete callback; starts and ends are still recorded by
    // the others. No loop count is passed on, so these lines are shorter.
    p.state.listener.onComplete = [&p](platform::TrackEntry& e, int track, int) {
        p.recorder.add("complete", e, track);
        // Called from inside update, so the state has to cope with its current entry being
        // replaced while it is still reporting on it.
        if (e.animation->name == "swing") p.state.setAnimation(track, "slide", false);
    };
    p.state.setAnimation(0, "swing", false);
    // Passes the swing's end at 1 s. The slide lasts 2 s, so it cannot complete within this
    // update.
    p.state.update(1.5);
    EXPECT_EQ(p.recorder.take(),
              (Lines{"start swing 0", "complete swing 0", "end swing 0", "start slide 0"}));
    EXPECT_EQ(p.state.current(0)->animation->name, "slide");
}

}  // namespace
