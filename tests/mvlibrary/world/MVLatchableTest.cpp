// Latchables in a real physics world: dragged by touches through the input, held by touch joints,
// travelling on the game object's timer.

#include "mvlibrary/world/MVLatchable.h"

#include "platform/app/Engine.h"
#include "platform/input/Input.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using mvlibrary::LatchableConfig;
using mvlibrary::MVLatchable;

namespace {

// One object is both the rectangle in the layer and the latch, so a test sets latchType or
// latchFull on the very object it later compares with currentLatch().
struct Slot final : platform::Rect, mvlibrary::Latch {
    Slot() : platform::Rect(40, 40) {}
};

// Slots "a" at (100, 100) and "b" at (300, 100), both of type "slot"; a piece of 40 × 40 at (200, 250)
// that accepts "slot". Every callback is written to `log` ("latch a", "did b", "hover c" ...).
class Latchables : public ::testing::Test {
protected:
    // Gravity is zero so that a piece moves by joints alone and rests where it is dropped. The
    // slots come after the layer because slot() inserts into it.
    Latchables() {
        engine.physics().start();
        engine.physics().setGravity(0, 0);
        layer = std::make_shared<platform::Group>();
        engine.stage()->insert(layer);
        a = slot("a", 100, 100);
        b = slot("b", 300, 100);
    }

    // Gives the slot a static sensor body, so overlaps are reported without pushing the piece, and
    // registers its name for the log. The default type is the one config() accepts; pass another
    // to get a slot the piece must refuse.
    std::shared_ptr<Slot> slot(const std::string& name, double x, double y, const char* type = "slot") {
        auto s = std::make_shared<Slot>();
        s->x = x;
        s->y = y;
        s->latchType = type;
        layer->insert(s);
        engine.physics().addBody(s, platform::BodyType::Static, {platform::FixtureDef{.isSensor = true}});
        // The raw pointer serves as an identity: nameOf compares it and never follows it.
        names.emplace_back(s.get(), name);
        return s;
    }
    // Returns "none" for null, which is how letting go shows in the log, and "?" for an object
    // that slot() did not make, so the two cannot be confused.
    std::string nameOf(const platform::DisplayObject* o) const {
        if (!o) return "none";
        for (const auto& [object, name] : names)
            if (object == o) return name;
        return "?";
    }

    // The callbacks capture the fixture, so several pieces made in one test write to the same log
    // and waitsAtEnd; clear the log where a test needs a fresh start.
    LatchableConfig config() {
        LatchableConfig c;
        c.latchesTo = {"slot"};
        c.width = c.height = 40;
        c.onLatch = [this](MVLatchable&, platform::DisplayObject* l) { log.push_back("latch " + nameOf(l)); };
        c.onDidLatch = [this](MVLatchable& p, platform::DisplayObject* l) {
            log.push_back("did " + nameOf(l));
            // Taken inside the callback, this is the number of waits at the moment the travel
            // ends, whatever the piece does afterwards.
            waitsAtEnd = p.travelWaits();
        };
        c.onHoverLatch = [this](MVLatchable&, platform::DisplayObject& l, const mv::TablePtr&) {
            log.push_back("hover " + nameOf(&l));
        };
        c.onUnhoverLatch = [this](MVLatchable&, platform::DisplayObject& l, const mv::TablePtr&) {
            log.push_back("unhover " + nameOf(&l));
        };
        return c;
    }
    // Places a piece without starting it, for tests that change the configuration or the way it is
    // started.
    std::shared_ptr<MVLatchable> make(LatchableConfig c, double x = 200, double y = 250) {
        auto p = MVLatchable::create(engine, std::move(c));
        p->x = x;
        p->y = y;
        layer->insert(p);
        return p;
    }
    // Passing true starts the piece with its latch controls active. The two frames let physics
    // report an overlap that exists from the start, so a piece placed on a slot may already have
    // logged a hover.
    std::shared_ptr<MVLatchable> started(double x = 200, double y = 250) {
        auto p = make(config(), x, y);
        p->gameObject_start(true);
        frames(2);
        return p;
    }

    void frames(int n) { engine.runFrames(n); }
    // A finger from (x0, y0) to (x1, y1) in steps, a frame after each, lifted there; then the travel.
    void drag(double x0, double y0, double x1, double y1, std::int64_t id = 1, bool lift = true) {
        engine.input().touch("began", x0, y0, id);
        frames(1);
        // The path is cut in six so that physics sees the overlaps on the way. From x 200 to 105,
        // step 3 is at 200 - 95 × 3 / 6 = 152.5; the sums are in doubles, so nothing is truncated.
        for (int i = 1; i <= 6; ++i) {
            engine.input().touch("moved", x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6, id);
            frames(2);
        }
        // Lets the joint bring the piece up to the finger before the lift, since the drop is
        // judged by what the piece overlaps then.
        frames(4);
        if (!lift) return;
        engine.input().touch("ended", x1, y1, id);
        // Forty frames are about 667 ms at 60 frames a second, enough even for a travel that runs
        // to its eleventh wait.
        frames(40);
    }
    // The solver settles near a target rather than exactly on it, so less than 1 unit off on both
    // axes counts as there.
    static bool at(const MVLatchable& p, double x, double y) {
        return std::abs(p.x - x) < 1 && std::abs(p.y - y) < 1;
    }

    // Declared first and therefore destroyed last, so the engine outlives the layer and the slots
    // that live in its world.
    platform::Engine engine;
    std::shared_ptr<platform::Group> layer;
    std::shared_ptr<Slot> a, b;
    std::vector<std::pair<const platform::DisplayObject*, std::string>> names;
    std::vector<std::string> log;
    // Stays -1 until a travel has ended, so a missing callback cannot pass for a travel with 0
    // waits.
    int waitsAtEnd = -1;
};

TEST_F(Latchables, TheDefaultBodyIsAnUnpushingSensorThatKeepsItsPlaceAndTheJointsAreStiff) {
    auto p = started();
    const platform::PhysicsBody* body = p->body();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isSensor());
    EXPECT_TRUE(body->isFixedRotation());
    EXPECT_DOUBLE_EQ(body->gravityScale(), 0);
    EXPECT_NEAR(body->linearDamping(), 22, 1e-6);
    // The expected mass is the area in square metres, which means a density of 1.
    EXPECT_NEAR(body->mass(), (40 / platform::kUnitsPerMetre) * (40 / platform::kUnitsPerMetre), 1e-4);
    engine.input().touch("began", 200, 250, 1);
    // The joint has to exist as soon as the touch begins; no frame runs in between.
    ASSERT_TRUE(p->dragJoint());
    EXPECT_DOUBLE_EQ(p->dragJoint()->maxForce(), 1000000);
    EXPECT_DOUBLE_EQ(p->dragJoint()->frequency(), 10000);
    EXPECT_DOUBLE_EQ(p->dragJoint()->dampingRatio(), 1);
    // isFocused() gives the id of the dragging touch, here 1, and 0 when there is none.
    EXPECT_EQ(p->isFocused(), 1);
    EXPECT_EQ(engine.input().focus(1).get(), p.get());
}

TEST_F(Latchables, ABodyNeedsAShapeOrAnArea) {
    // With no size, no shape, no builder and noBody left off, there is nothing to make a body
    // from, so create throws.
    LatchableConfig flat;
    EXPECT_THROW(MVLatchable::create(engine, flat), mv::Error);
    LatchableConfig shaped;
    // The list holds x, y pairs: a triangle with corners (-10, -10), (10, -10) and (0, 10). It
    // stands in for the missing width and height.
    shaped.shape = {-10, -10, 10, -10, 0, 10};
    EXPECT_NE(MVLatchable::create(engine, shaped)->body(), nullptr);
    LatchableConfig none;
    none.noBody = true;
    EXPECT_EQ(MVLatchable::create(engine, none)->body(), nullptr);
    int built = 0;
    LatchableConfig custom;
    // A custom builder lifts the need for an area, and no body is made on its behalf: this one
    // adds none, so body() stays null.
    custom.customBuilder = [&built](MVLatchable& l) {
        ++built;
        EXPECT_EQ(l.numChildren(), 1u) << "the base rectangle is in place first";
    };
    EXPECT_EQ(MVLatchable::create(engine, custom)->body(), nullptr);
    EXPECT_EQ(built, 1);
}

TEST_F(Latchables, ADragOntoASlotTravelsThereAndStaysHeld) {
    auto p = started();
    // The drop is 5 and 10 units off the slot's centre, so ending at (100, 100) shows the travel
    // and not just the drag.
    drag(200, 250, 105, 110);
    EXPECT_TRUE(at(*p, 100, 100)) << p->x << ", " << p->y;
    EXPECT_EQ(nameOf(p->currentLatch()), "a");
    ASSERT_TRUE(p->latchJoint());
    EXPECT_TRUE(p->latchJoint()->exists());
    EXPECT_FALSE(p->dragJoint());
    EXPECT_FALSE(p->isFocused());
    EXPECT_FALSE(p->travelling());
    EXPECT_EQ(log, (std::vector<std::string>{"hover a", "latch a", "did a"}));
    EXPECT_EQ(p->latchReferenceCount(*a), 1);
    EXPECT_EQ(engine.input().focus(1), nullptr);
    // The finger is gone and the travel is over, so the latch joint alone keeps the piece here for
    // another second.
    frames(60);
    EXPECT_TRUE(at(*p, 100, 100)) << "held";
}

TEST_F(Latchables, ADropOverTwoSlotsGoesToTheNearerBySumOfDistances) {
    struct Case {
        double dropX;
        const char* expected;
    };
    auto near = slot("near", 130, 100);
    // Both drops overlap both slots. At 112 the distances are 12 to "a" and 18 to "near"; at 118
    // they are 18 and 12, so the choice flips.
    for (const Case c : {Case{112, "a"}, Case{118, "near"}}) {
        auto p = started(200, 250);
        drag(200, 250, c.dropX, 100);
        const platform::DisplayObject* current = p->currentLatch();
        ASSERT_NE(current, nullptr) << c.dropX;
        EXPECT_EQ(nameOf(current), c.expected) << c.dropX;
        EXPECT_TRUE(at(*p, current->x, current->y)) << c.dropX;
        // Clears the piece away before the next case, which starts a new one at the same place and
        // drops it near the same slots.
        p->removeSelf();
        frames(2);
    }
}

TEST_F(Latchables, TheFullSlotIsRefusedButAFullCurrentLatchIsStillTheFallback) {
    auto p = started();
    drag(200, 250, 100, 100);
    ASSERT_EQ(nameOf(p->currentLatch()), "a");
    // Marking the occupied slot full as well shows that fullness bars a new latch but does not
    // cost the piece the one it has.
    a->latchFull = true;
    b->latchFull = true;
    drag(100, 100, 300, 100);
    EXPECT_EQ(nameOf(p->currentLatch()), "a") << "the full slot is refused";
    EXPECT_TRUE(at(*p, 100, 100)) << "back on its full current latch";
}

TEST_F(Latchables, AnOpenDropGoesBackToTheCurrentLatchOrStaysWithoutOne) {
    auto p = started();
    // At (200, 200) the piece covers y 180 to 220 while the slots end at 120, so no overlap is
    // ever reported.
    drag(200, 250, 200, 200);
    EXPECT_TRUE(at(*p, 200, 200)) << "no latch: it rests where it was let go";
    EXPECT_EQ(p->currentLatch(), nullptr);
    // An empty log also means that a drop without a latch calls neither onLatch nor onDidLatch.
    EXPECT_TRUE(log.empty());
    drag(200, 200, 100, 100);
    drag(100, 100, 200, 220);
    EXPECT_TRUE(at(*p, 100, 100));
}

// Each latch the piece was held by must not keep a count once the piece has left it: a drop in the
// open returns to the latch it left last.
TEST_F(Latchables, AnOpenDropReturnsToTheLastLatchNotAnOlderOne) {
    auto p = started();
    drag(200, 250, 100, 100);
    drag(100, 100, 200, 220);
    ASSERT_TRUE(at(*p, 100, 100)) << "open drop: back to a";
    drag(100, 100, 300, 100);
    ASSERT_EQ(nameOf(p->currentLatch()), "b");
    // The drop at (200, 220) is as far from "a" as from "b", so distance cannot explain the return
    // to "b".
    drag(300, 100, 200, 220);
    EXPECT_EQ(nameOf(p->currentLatch()), "b");
    EXPECT_TRUE(at(*p, 300, 100)) << p->x << ", " << p->y;
    // The count of "a" fell to 0 when the piece left it; "b" has 1 again from the overlap on the
    // way back.
    EXPECT_EQ(p->latchReferenceCount(*a), 0);
    EXPECT_EQ(p->latchReferenceCount(*b), 1);
}

// A latch reached by a call, from afar, holds the piece; once the piece has left it, it is no
// candidate for a later drop in the open.
TEST_F(Latchables, ALatchReachedByACallKeepsNoCountOnceLeft) {
    auto p = started();
    // The piece is at (200, 250), clear of the slot, so the overlap comes later, during the
    // travel. The call itself must not add to the count, or 2 would show below and 1 would remain
    // after leaving.
    p->latchTo(a);
    frames(40);
    ASSERT_TRUE(at(*p, 100, 100));
    EXPECT_EQ(p->latchReferenceCount(*a), 1) << "the overlap, once";
    drag(100, 100, 300, 100);
    ASSERT_EQ(nameOf(p->currentLatch()), "b");
    drag(300, 100, 200, 220);
    EXPECT_TRUE(at(*p, 300, 100)) << p->x << ", " << p->y;
}

TEST_F(Latchables, ADropOverItsCurrentLatchAndAnotherFreeOneGoesToTheOther) {
    auto p = started();
    drag(200, 250, 100, 100);
    ASSERT_EQ(nameOf(p->currentLatch()), "a");
    // The new slot is 30 units from the piece and both are 40 wide, so they overlap at once; the
    // two frames let that be counted.
    auto close = slot("close", 130, 100);
    frames(2);
    // The drop is 4 units from "a" and 26 from "close", so the nearest-slot rule alone would pick
    // "a".
    drag(100, 100, 104, 100);
    EXPECT_EQ(nameOf(p->currentLatch()), "close") << "the current latch is left out, though nearer";
    EXPECT_TRUE(at(*p, 130, 100));
}

TEST_F(Latchables, AnUnacceptedTypeIsHoveredButNeverCounted) {
    // The type "other" is not in latchesTo. Hover callbacks come before that check, so they fire
    // while the count stays at 0.
    auto other = slot("c", 200, 100, "other");
    auto p = started();
    drag(200, 250, 200, 100);
    EXPECT_EQ(p->latchReferenceCount(*other), 0);
    EXPECT_EQ(p->currentLatch(), nullptr);
    EXPECT_TRUE(at(*p, 200, 100));
    drag(200, 100, 200, 250);
    EXPECT_EQ(log, (std::vector<std::string>{"hover c", "unhover c"}));
}

TEST_F(Latchables, StartedInactiveItIgnoresTouchesAndCollisionsUntilActivated) {
    auto p = make(config());
    // Without the argument the piece starts with its latch controls off.
    p->gameObject_start();
    frames(1);
    EXPECT_FALSE(engine.input().touch("began", 200, 250, 1)) << "not claimed";
    engine.input().touch("ended", 200, 250, 1);
    p->x = 100;
    p->y = 100;
    frames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(p->latchReferenceCount(*a), 0) << "the overlap began while inactive: not counted";
    // Activated over the ignored latch, a drop there finds no latch and the piece stays put.
    p->setLatchControlsActive(true);
    // The touch is 5 units off the centre and does not move, so the piece must not jump to the
    // finger.
    EXPECT_TRUE(engine.input().touch("began", 95, 95, 1));
    engine.input().touch("ended", 95, 95, 1);
    frames(30);
    EXPECT_EQ(p->currentLatch(), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(at(*p, 100, 100));
    // Leaving it is seen; an overlap that begins while active is counted as usual.
    drag(100, 100, 300, 100);
    EXPECT_EQ(nameOf(p->currentLatch()), "b");
    // The log opens with "unhover a" and no hover before it, because that overlap began while the
    // controls were off.
    EXPECT_EQ(log, (std::vector<std::string>{"unhover a", "hover b", "latch b", "did b"}));
}

TEST_F(Latchables, LettingGoClearsTheLatchAndEndsAfterAZeroTimer) {
    auto p = started();
    drag(200, 250, 100, 100);
    log.clear();
    p->latchTo(nullptr);
    EXPECT_EQ(p->currentLatch(), nullptr);
    EXPECT_FALSE(p->latchJoint());
    EXPECT_EQ(log, std::vector<std::string>{"latch none"});
    // One frame is enough because there is no way to travel: the end comes from a timer of 0, not
    // from within the call.
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"latch none", "did none"}));
}

TEST_F(Latchables, APieceAlreadyAtItsLatchEndsAfterAZeroTimerAndAFarOneEstimates) {
    struct Case {
        double x, y;
        bool zeroTimer;
    };
    for (const Case c : {Case{100, 100, true}, Case{160, 100, false}}) {
        auto p = started(c.x, c.y);
        // The piece at (100, 100) has already logged its hover while starting, and the second case
        // must not see entries of the first.
        log.clear();
        p->latchTo(a);
        // Read straight after the call: a piece in place counts no wait, one 60 units away is
        // already in its first.
        EXPECT_EQ(p->travelWaits(), c.zeroTimer ? 0 : 1);
        frames(1);
        if (c.zeroTimer) {
            EXPECT_EQ(log, (std::vector<std::string>{"latch a", "did a"}));
        } else {
            // One frame is about 17 ms, so the first wait cannot have ended yet.
            EXPECT_EQ(log, std::vector<std::string>{"latch a"}) << "the first wait is 30 ms";
            frames(40);
            EXPECT_EQ(log, (std::vector<std::string>{"latch a", "hover a", "did a"}));
            EXPECT_GE(waitsAtEnd, 1);
            // Fewer than 11 waits means that the travel ended by arrival and not by the limit.
            EXPECT_LT(waitsAtEnd, 11);
        }
        EXPECT_TRUE(at(*p, 100, 100));
        p->removeSelf();
        frames(1);
    }
}

TEST_F(Latchables, APieceThatKeepsMovingEndsItsTravelAtTheEleventhWait) {
    auto c = config();
    // A weak pull: the piece crawls towards the latch at a few units per second and never arrives
    // within the waits.
    c.jointConfigurer = [](platform::TouchJoint& j) {
        // The force is 10 where the drag joint uses 1000000; frequency and damping equal that
        // joint's values, so the weak force is what slows the piece.
        j.setMaxForce(10);
        j.setFrequency(10000, 1);
    };
    auto p = make(std::move(c), 200, 250);
    p->gameObject_start(true);
    frames(1);
    p->latchTo(a);
    frames(40);
    EXPECT_EQ(log, (std::vector<std::string>{"latch a", "did a"}));
    EXPECT_EQ(waitsAtEnd, 11);
    // The end of a travel does not promise arrival: onDidLatch has been called although the piece
    // is still on its way, and with no hover logged.
    EXPECT_FALSE(at(*p, 100, 100));
}

TEST_F(Latchables, ASecondTouchTakesTheDragOver) {
    engine.input().multitouch = true;
    auto p = started();
    engine.input().touch("began", 200, 250, 1);
    frames(1);
    // This finger lands 5 units right of and below the centre, and the drag keeps that offset.
    engine.input().touch("began", 205, 255, 2);
    EXPECT_EQ(p->isFocused(), 2);
    EXPECT_EQ(engine.input().focus(1), nullptr);
    engine.input().touch("moved", 300, 300, 1);
    frames(6);
    EXPECT_TRUE(at(*p, 200, 250)) << "the first finger no longer drags";
    // The finger moves by 50 and 20 from (205, 255), so the centre goes from (200, 250) to (250,
    // 270).
    engine.input().touch("moved", 255, 275, 2);
    frames(6);
    EXPECT_TRUE(at(*p, 250, 270)) << p->x << ", " << p->y;
}

TEST_F(Latchables, PausingDuringATravelDelaysItsEndUntilResumed) {
    auto p = started(160, 100);
    p->latchTo(a);
    p->gameObject_pause();
    // A whole second is far longer than the travel takes, so the missing "did a" is due to the
    // pause.
    frames(60);
    EXPECT_EQ(log, (std::vector<std::string>{"latch a", "hover a"})) << "the joint pulls on, the timer waits";
    p->gameObject_resume();
    frames(40);
    EXPECT_EQ(log, (std::vector<std::string>{"latch a", "hover a", "did a"}));
}

TEST_F(Latchables, StoppingDuringATravelCancelsItsEndAndLetsGo) {
    auto p = started(160, 100);
    p->latchTo(a);
    // No frame has run since latchTo, so the piece has not reached the slot and no hover is logged
    // either.
    p->gameObject_stop();
    frames(40);
    EXPECT_EQ(log, std::vector<std::string>{"latch a"});
    EXPECT_FALSE(p->latchJoint());
    EXPECT_FALSE(p->travelling());
    EXPECT_FALSE(engine.input().touch("began", p->x, p->y, 1)) << "its listeners are off";
}

TEST_F(Latchables, ALatchRemovedDuringATravelEndsItAtTheNextTimer) {
    auto p = started(160, 100);
    p->latchTo(a);
    // The fixture still holds the slot, so its name is found in the log; the object has merely
    // left the stage.
    a->removeSelf();
    frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"latch a", "did a"}));
    EXPECT_TRUE(engine.input().touch("began", p->x, p->y, 1)) << "it listens to touches again";
}

TEST_F(Latchables, LatchToIsIgnoredWhileInactiveOrDragged) {
    auto p = started();
    // Two refusals in one test: the first call meets switched-off controls, the second a finger on
    // the piece. One empty log covers both.
    p->setLatchControlsActive(false);
    p->latchTo(a);
    p->setLatchControlsActive(true);
    engine.input().touch("began", 200, 250, 1);
    p->latchTo(a);
    frames(5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(p->currentLatch(), nullptr);
}

TEST_F(Latchables, CountsAndCleaning) {
    auto p = started();
    auto c = slot("c", 500, 500, "other");
    auto untyped = std::make_shared<Slot>();
    layer->insert(untyped);
    // The piece rests far from these slots, so physics adds nothing and the counts are those set
    // by hand.
    p->setLatchReferenceCount(*a, 2);
    p->incrementLatchReferenceCount(*a, -1);
    EXPECT_EQ(p->latchReferenceCount(*a), 1);
    p->incrementLatchReferenceCount(*a, -1);
    EXPECT_EQ(p->latchReferenceCount(*a), 0);
    EXPECT_TRUE(p->latches().empty()) << "a count of 0 removes the entry";
    p->setLatchReferenceCount(*a, 1);
    p->setLatchReferenceCount(*b, 1);
    p->setLatchReferenceCount(*c, 1);
    p->setLatchReferenceCount(*untyped, 1);
    b->latchFull = true;
    p->latchTo(b);  // b becomes current: kept by the cleaning though full
    // Removes "c" for its type and the untyped slot for having none. "a" is accepted and free, and
    // "b" stays as the current latch.
    p->cleanLatches();
    const auto left = p->latches();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].get(), a.get());
    EXPECT_EQ(left[1].get(), b.get());
    EXPECT_EQ(p->latchReferenceCount(*b), 1) << "becoming current left the count alone";
}

TEST_F(Latchables, ALatchThatGoesAwayDropsOutOfTheCounts) {
    auto p = started();
    {
        auto gone = std::make_shared<Slot>();
        gone->latchType = "slot";
        layer->insert(gone);
        p->setLatchReferenceCount(*gone, 1);
        EXPECT_EQ(p->latches().size(), 1u);
        // The layer lets go here and the local pointer at the brace, so the slot dies with its
        // count still at 1. The piece must neither keep it alive nor list it.
        gone->removeSelf();
    }
    EXPECT_TRUE(p->latches().empty());
}

}  // namespace
