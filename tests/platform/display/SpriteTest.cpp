/*
 * Drives sprites through a running engine and checks which frame, size and events each step leaves
 * behind. make() builds a sprite on a sheet image written to the fixture's folder, record()
 * collects its "sprite" events in the shared list `seen`, and the tests then call play() and step
 * the engine by hand. Time passes only through runFrame() and runFrames(), which is why expected
 * events can be given as exact engine frames. A listener has to be attached before the frames
 * whose events it should see.
 */
#include "platform/display/Sprite.h"

#include "platform/DisplayFixtures.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace platform;
using namespace fixtures;

namespace {
struct Seen {
    std::uint64_t frame;  // engine frame
    std::string phase;
    // Counts from 1 within the sequence, not within the sheet: "walk" starts at sheet frame 3 but
    // reports 1 to 4.
    double spriteFrame;
    // Lets a whole list of events be compared with one EXPECT_EQ, so a surplus, missing or
    // misplaced event fails the test.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the type's namespace and prints readable events when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{" << s.frame << ", " << s.phase << ", " << s.spriteFrame << "}";
}

class Sprites : public DisplayTest {
protected:
    std::shared_ptr<Sprite> make(Engine& engine, std::vector<SpriteSequence> seqs) {
        auto sheet = engine.display().newImageSheet(writeSheetPng(dir), *sheetRecord());
        return engine.display().newSprite(sheet, std::move(seqs));
    }
    // Records every "sprite" event with the engine frame it came in.
    void record(Engine& engine, Sprite& sprite) {
        // The listener holds the fixture and the engine by reference, so both must outlive the
        // sprite's last event. The frame count is read while the event is being delivered, which
        // ties it to the engine frame that caused it.
        sprite.addEventListener("sprite", [this, &engine](mv::Args a) {
            const auto& e = a[0].table();
            seen.push_back({engine.frameCount(), e->string("phase"), e->number("frame")});
        });
    }
    std::vector<Seen> seen;
};

// Describes a run of consecutive sheet frames; `frames` stays empty. `time` is for one pass in
// milliseconds, and 0 `loops` means endless.
SpriteSequence seq(std::string name, std::size_t start, std::size_t count, double time, int loops) {
    SpriteSequence s;
    s.name = std::move(name);
    s.start = start;
    s.count = count;
    s.time = time;
    s.loopCount = loops;
    return s;
}
}  // namespace

// Four frames in 400 ms, twice: a frame every 100 ms, that is every 6 engine frames of 1000/60 ms.
TEST_F(Sprites, SequenceTimingAndEventsOverTwoPasses) {
    Engine engine;
    auto sprite = make(engine, {seq("walk", 3, 4, 400, 2)});
    record(engine, *sprite);
    sprite->play();
    EXPECT_TRUE(seen.empty()) << "events come from the frame step, not from play()";
    engine.runFrames(60);
    // The first engine frame only announces the start, yet sprite frame 2 comes at 6 × 16.7 = 100
    // ms, so the time of that first frame counts too. The wrap at 400 ms (frame 24) is reported as
    // "loop" in place of "next". The second pass finishes at 800 ms (frame 48) and stays on sprite
    // frame 4.
    const std::vector<Seen> expected = {
        {1, "began", 1}, {6, "next", 2},  {12, "next", 3}, {18, "next", 4},  {24, "loop", 1},
        {30, "next", 2}, {36, "next", 3}, {42, "next", 4}, {48, "ended", 4},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(sprite->frame(), 4u);
    EXPECT_EQ(sprite->frameNumber(), 6u) << "sheet frame of the last frame";
    // The animator's list is checked apart from the sprite's own flag: an ended sprite must also
    // leave the list of those being stepped.
    EXPECT_EQ(engine.display().spriteAnimator().playingCount(), 0u);
}

TEST_F(Sprites, FramesListShowsTheListedSheetFramesInOrder) {
    Engine engine;
    SpriteSequence s;
    s.name = "blink";
    // Sheet frame 6 stands at positions 1 and 3, so a sheet frame alone does not tell where the
    // sequence is.
    s.frames = {6, 3, 6};
    s.time = 300;
    s.loopCount = 1;
    auto sprite = make(engine, {s});
    EXPECT_EQ(sprite->numFrames(), 3u);
    sprite->play();
    std::vector<std::size_t> shown{sprite->frameNumber()};
    std::size_t last = sprite->frame();
    // Each listed frame lasts 300 / 3 = 100 ms: changes come at engine frames 6 and 12 and the end
    // at 18, so 20 steps cover the whole pass.
    for (int i = 0; i < 20; ++i) {
        engine.runFrame();
        if (sprite->frame() == last) continue;
        last = sprite->frame();
        shown.push_back(sprite->frameNumber());
    }
    EXPECT_EQ(shown, (std::vector<std::size_t>{6, 3, 6}));
    EXPECT_FALSE(sprite->isPlaying());
}

TEST_F(Sprites, EndlessLoopAndOneFramePerTickWithoutTime) {
    Engine engine;
    auto endless = make(engine, {seq("spin", 3, 2, 100, 0)});
    auto ticking = make(engine, {seq("tick", 3, 3, 0, 1)});
    record(engine, *endless);
    endless->play();
    ticking->play();
    engine.runFrames(3);
    EXPECT_FALSE(ticking->isPlaying()) << "three frames, one per engine frame";
    engine.runFrames(57);  // one second: a new pass at 100, 200, … 1000 ms
    int loops = 0;
    // Sixty frames are 1000 ms and a pass takes 100 ms. The tenth wrap falls exactly on the last
    // engine frame, so a boundary missed through rounding would show as 9.
    for (const auto& s : seen)
        loops += s.phase == "loop";
    EXPECT_EQ(loops, 10);
    EXPECT_TRUE(endless->isPlaying());
}

TEST_F(Sprites, PauseKeepsProgressAndPlayResumesWithoutBegan) {
    Engine engine;
    auto sprite = make(engine, {seq("walk", 3, 4, 400, 1)});
    record(engine, *sprite);
    sprite->play();
    engine.runFrames(9);  // 150 ms: frame 2, 50 ms into it
    ASSERT_EQ(sprite->frame(), 2u);
    sprite->pause();
    engine.runFrames(60);
    EXPECT_EQ(sprite->frame(), 2u);
    // Drops the "began" and the first "next", so that a second "began" after resuming would stand
    // out.
    seen.clear();
    sprite->play();
    // Two frames are 33.3 ms, less than the 50 ms still to go. Had the pause lost the progress,
    // the change would take six frames instead of three.
    engine.runFrames(2);
    EXPECT_EQ(sprite->frame(), 2u);
    engine.runFrame();  // 50 ms after resuming
    EXPECT_EQ(sprite->frame(), 3u);
    // 9 frames before the pause, 60 during it and 3 after it make 72: the engine's count runs on
    // while the sprite's time stands still.
    EXPECT_EQ(seen, (std::vector<Seen>{{72, "next", 3}}));
}

TEST_F(Sprites, ResizingFollowsTheAnimationAndAFrameOrSequenceChangeRestoresTheOwnSize) {
    Engine engine;
    SpriteSequence grow;
    grow.name = "grow";
    grow.frames = {3, 7};  // 4 × 4, then 8 × 4
    grow.time = 200;
    auto sprite = make(engine, {seq("still", 4, 1, 0, 1), grow});
    sprite->setSequence("grow");
    // The frame shown is 4 wide, so a width of 8 means a factor of 2. The factor is what carries
    // over to the next frame: 8 × 2 = 16.
    sprite->setWidth(8);
    EXPECT_EQ(sprite->width(), 8);
    sprite->play();
    engine.runFrames(6);  // 100 ms: the wide frame, twice its own width
    EXPECT_EQ(sprite->frameNumber(), 7u);
    EXPECT_EQ(sprite->width(), 16);
    // Choosing a frame by hand drops the factor, so the width is the 4 of sheet frame 3 again, and
    // it also stops the animation.
    sprite->setFrame(1);
    EXPECT_EQ(sprite->width(), 4);
    EXPECT_FALSE(sprite->isPlaying());
    sprite->setHeight(12);
    sprite->setSequence("still");
    EXPECT_EQ(sprite->height(), 4);
    EXPECT_EQ(sprite->sequenceName(), "still");
    EXPECT_EQ(sprite->frameNumber(), 4u);
    EXPECT_FALSE(sprite->isPlaying()) << "setSequence stops; play() starts it";
}

TEST_F(Sprites, ARemovedSpriteStopsAndAnEndedOneRestarts) {
    Engine engine;
    auto sprite = make(engine, {seq("walk", 3, 2, 100, 1)});
    record(engine, *sprite);
    sprite->addEventListener("sprite", [](mv::Args a) {
        const auto& e = a[0].table();
        // The sprite is removed while its own event is being delivered, so the animator has to
        // cope with its list changing in the middle of a step. record() was attached first and has
        // already logged this "next".
        if (e->string("phase") == "next") e->get("target").as<Sprite>()->removeSelf();
    });
    sprite->play();
    engine.runFrames(30);
    // "next" comes at 50 ms and "ended" would have come at 100 ms; 30 frames leave ample time for
    // it to show up.
    EXPECT_EQ(seen.back().phase, "next");
    EXPECT_EQ(engine.display().spriteAnimator().playingCount(), 0u);

    auto again = make(engine, {seq("walk", 3, 2, 100, 1)});
    again->play();
    engine.runFrames(10);
    ASSERT_FALSE(again->isPlaying());
    again->play();
    // Back on frame 1 before any engine frame has run: play() itself does the rewind.
    EXPECT_EQ(again->frame(), 1u) << "an ended sequence starts over";
    engine.runFrame();
    EXPECT_TRUE(again->isPlaying());
}

TEST_F(Sprites, SequenceRecordsAndErrors) {
    Engine engine;
    auto sheet = engine.display().newImageSheet(writeSheetPng(dir), *sheetRecord());
    auto data = mv::list({
        mv::record({{"name", "a"}, {"start", 3}, {"count", 2}, {"time", 200}, {"loopCount", 1}}),
        mv::record({{"name", "b"}, {"frames", mv::list({7, 1})}, {"loopDirection", "forward"}}),
    });
    auto sprite = engine.display().newSprite(sheet, *data);
    ASSERT_EQ(sprite->sequences().size(), 2u);
    EXPECT_EQ(sprite->sequences()[0].frameList(), (std::vector<std::size_t>{3, 4}));
    EXPECT_EQ(sprite->sequences()[1].frameList(), (std::vector<std::size_t>{7, 1}));
    EXPECT_EQ(sprite->sequences()[0].time, 200);
    EXPECT_EQ(sprite->sequences()[1].loopCount, 0);

    // A single record is accepted in place of a list of records.
    auto single = engine.display().newSprite(sheet, *mv::record({{"name", "one"}, {"start", 2}}));
    EXPECT_EQ(single->frameNumber(), 2u);
    EXPECT_EQ(single->width(), 16) << "a trimmed frame's untrimmed size";

    // The first row asks for 6 + 3 - 1 = 8 as its last frame. Each message is a fragment that the
    // error text must contain.
    const std::pair<mv::TablePtr, const char*> bad[] = {
        {mv::record({{"name", "far"}, {"start", 6}, {"count", 3}}), "names frame 8, the sheet has 7"},
        {mv::record({{"name", "back"}, {"start", 1}, {"loopDirection", "bounce"}}),
         "loopDirection \"bounce\""},
        {mv::record({{"name", "odd"}, {"frames", mv::list({1, "x"})}}), "frame that is not a number"},
    };
    for (const auto& [record, message] : bad) {
        try {
            engine.display().newSprite(sheet, *record);
            ADD_FAILURE() << message << ": no error";
        } catch (const mv::Error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(engine.display().newSprite(sheet, std::vector<SpriteSequence>{}), mv::Error);
    SpriteSequence empty;
    empty.count = 0;
    EXPECT_THROW(engine.display().newSprite(sheet, {empty}), mv::Error);
    EXPECT_THROW(sprite->setSequence("missing"), mv::Error);
    // Both sequences have two frames, so 3 is out of range whichever is current.
    EXPECT_THROW(sprite->setFrame(3), mv::Error);
}

TEST_F(Sprites, AFailingListenerDoesNotStopTheOtherSprites) {
    Engine engine;
    bool failed = false;
    engine.runtime().addEventListener("unhandledError", [&failed](mv::Args) {
        failed = true;
        return true;  // handled: the loop goes on
    });
    auto faulty = make(engine, {seq("walk", 3, 2, 200, 0)});
    auto other = make(engine, {seq("walk", 3, 2, 200, 0)});
    faulty->addEventListener("sprite", [](mv::Args a) {
        if (a[0].table()->string("phase") == "next") throw mv::Error("listener failed");
    });
    faulty->play();
    other->play();        // stepped after the faulty one
    engine.runFrames(6);  // 100 ms: the faulty listener throws at "next"
    EXPECT_TRUE(failed);
    // The sprite had moved to its second frame before the listener was called, so the throw does
    // not undo the step.
    EXPECT_EQ(faulty->frame(), 2u);
    EXPECT_EQ(other->frame(), 1u) << "not stepped in the frame that failed";
    engine.runFrame();
    EXPECT_EQ(other->frame(), 2u) << "caught up on the next frame";
    // Twelve frames in all make 200 ms, one full pass. Both are back on frame 1 together, so the
    // skipped step cost the other sprite no time.
    engine.runFrames(5);  // 200 ms
    EXPECT_EQ(faulty->frame(), 1u);
    EXPECT_EQ(other->frame(), 1u);
    EXPECT_EQ(engine.display().spriteAnimator().playingCount(), 2u);
}
