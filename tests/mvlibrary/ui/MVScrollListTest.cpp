/*
 * Builds scroll lists on a headless-style engine, drives them with made-up touches and whole
 * frames, and compares positions, loaded items, focus and event order with worked numbers. The
 * fixture supplies parameters whose callback makes cards; each card notes its own touches and
 * reports focus events to a log the fixture owns. A test normally builds a list, puts it on the
 * stage, sends began, moved and ended, then runs enough frames for the resulting slide to finish.
 * Because the fixture's list, creation log and focus log persist across rounds of a loop, a round
 * has to clear the logs it compares and take its list off the stage before the next.
 */
#include "mvlibrary/ui/MVScrollList.h"

#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/input/Input.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using mvlibrary::ScrollList;
using mvlibrary::ScrollListParams;
namespace MVScrollList = mvlibrary::MVScrollList;

namespace {

// A card that keeps what the list tells it.
class Card final : public platform::Rect, public mvlibrary::ScrollListItem {
public:
    // The number given here is the one the callback was asked for, kept apart from the index the
    // list assigns later. Comparing the two shows whether the list numbered the card correctly;
    // both count from 1.
    Card(double w, double h, int made) : platform::Rect(w, h), made(made) {}
    void setScrollListPlace(int i, int s) override {
        index = i;
        section = s;
        ++placeWrites;
    }
    int made;
    int index = 0, section = 0, placeWrites = 0;
    std::vector<std::string> touches;  // phases received
};

// Positions are those of card centres: the first is 10 (offset) + 40 (half of 80) = 50, and the
// next is 80 + 10 = 90 further on. In a lazy list the card made first takes 50, whatever its
// number, so expected values depend on the initial focus.
class ScrollListTest : public ::testing::Test {
protected:
    // Cards 80 × 60, 10 apart: card k (loaded from 1) sits at 50 + 90 (k − 1) within the items group.
    ScrollListParams params(int numItems, double w = 80) {
        ScrollListParams p;
        p.numItems = numItems;
        p.centerX = 240;
        p.centerY = 160;
        p.xOffset = 10;
        p.yOffset = 10;
        // The callback and the focus listener hold the fixture's address, so parameters and lists
        // made from them must not be used after the fixture is gone.
        p.itemCallback = [this, w](int index, int section) {
            auto card = std::make_shared<Card>(w, 60, index);
            card->setFillColor({0.5});
            made.push_back(index);
            (void)section;
            // The listeners are stored in the card itself. Capturing it strongly would make the
            // card own itself through its listener and never be freed, hence the weak pointer.
            std::weak_ptr<Card> weak = card;
            card->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                       if (auto c = weak.lock())
                                           c->touches.push_back(mv::arg(a, 0).table()->string("phase"));
                                       // Answering false leaves the touch unhandled, so the list
                                       // can still use it for a drag. Answering true here would
                                       // change what the drag tests measure.
                                       return false;
                                   }));
            card->addEventListener("focus", mv::Value([this, weak](mv::Args a) -> mv::Value {
                                       auto c = weak.lock();
                                       const std::string phase = mv::arg(a, 0).table()->string("phase");
                                       std::string during = "none";
                                       // Asks the list for its focus in the middle of the event,
                                       // which is how the tests pin down when the answer changes.
                                       // The pointer is still null while the first list is being
                                       // built, and that gives "none".
                                       if (list && list->getFocusedItem())
                                           during = std::to_string(
                                               ScrollListTest::card(list->getFocusedItem())->made);
                                       focusLog.push_back(phase + " " + std::to_string(c ? c->made : 0) +
                                                          " (focused " + during + ")");
                                       return {};
                                   }));
            return card;
        };
        return p;
    }
    std::shared_ptr<ScrollList> horizontal(ScrollListParams p) {
        // The assignment happens after the builder returns. Focus events sent during the build
        // therefore see a null pointer, or in later rounds of a loop the previous list, not the
        // one under construction.
        list = MVScrollList::newHorizontalScrollList(engine, std::move(p));
        engine.stage()->insert(list);
        return list;
    }
    // The cast gives null for an item that is not a Card, and callers use the result without a
    // check. Use it just on lists filled with cards.
    static Card* card(const std::shared_ptr<platform::DisplayObject>& o) {
        return dynamic_cast<Card*>(o.get());
    }
    // Zero stands for no focus, which cannot clash with a real card because the callback's numbers
    // start at 1.
    int focusedNumber() const {
        auto f = list->getFocusedItem();
        return f ? card(f)->made : 0;
    }
    double groupX() const { return list->itemsGroup->x; }
    void frames(int n) { engine.runFrames(n); }
    // The last argument is the touch id. Keeping it at 1 makes successive calls phases of the same
    // finger, and the focus checks on the input use that id too.
    void touch(const char* phase, double x, double y) { engine.input().touch(phase, x, y, 1); }

    // Declared before the list, so it is destroyed after the fixture's reference to the list has
    // been let go.
    platform::Engine engine;
    std::shared_ptr<ScrollList> list;
    std::vector<int> made;
    std::vector<std::string> focusLog;
};

// The messages are compared exactly, including the leading space of the second one. With three
// items, 0 and 4 are the nearest numbers on either side of the allowed range 1 to 3.
TEST_F(ScrollListTest, MissingArgumentsAndFocusNumbersOutsideTheListStop) {
    auto noCentre = params(3);
    noCentre.centerX.reset();
    try {
        (void)MVScrollList::newHorizontalScrollList(engine, noCentre);
        FAIL() << "built without a centre";
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "Error: missing input arguments!");
    }
    horizontal(params(3));
    for (int bad : {0, 4}) {
        try {
            list->focusOnItem(bad);
            FAIL() << bad;
        } catch (const mv::Error& e) {
            EXPECT_STREQ(e.what(), " Index out of bounds") << bad;
        }
    }
}

// Creation order matters as much as the set of items: the initial item comes first, then those
// after it going up, then those before it going down. Starting at 15, the list makes 15 to 21 and
// then 14 down to 8, so the lowest is 8 and 21 − 8 + 1 = 14 are loaded. Starting at 4, the
// downward run ends at item 1.
struct LazyCase {
    int numItems, initialFocus;
    std::vector<int> made;  // in creation order
    int lowest, loaded;
};

TEST_F(ScrollListTest, ALazyListStartsAtTheInitialFocusAndLoadsOnlyWhatTheScreenNeeds) {
    const LazyCase cases[] = {
        {10, 4, {4, 5, 6, 7, 8, 9, 10, 3, 2, 1}, 1, 10},
        {30, 4, {4, 5, 6, 7, 8, 9, 10, 3, 2, 1}, 1, 10},
        {30, 15, {15, 16, 17, 18, 19, 20, 21, 14, 13, 12, 11, 10, 9, 8}, 8, 14},
        {30, 1, {1, 2, 3, 4, 5, 6, 7}, 1, 7},
    };
    for (const auto& c : cases) {
        // The creation log belongs to the fixture and would otherwise still hold the previous
        // round's numbers.
        made.clear();
        auto p = params(c.numItems);
        p.initialFocus = c.initialFocus;
        horizontal(p);
        EXPECT_EQ(made, c.made) << c.numItems << "/" << c.initialFocus;
        EXPECT_EQ(list->itemsGroup->lowestItemLoaded(), c.lowest) << c.initialFocus;
        EXPECT_EQ(list->itemsGroup->numItemsLoaded(), static_cast<std::size_t>(c.loaded)) << c.initialFocus;
        // Stops the test on a mismatch, since the next check dereferences the focused item. There,
        // the left edge plus 40 is the centre of an 80-wide card.
        ASSERT_EQ(focusedNumber(), c.initialFocus);
        // The focused card sits on the list's centre.
        EXPECT_DOUBLE_EQ(list->getFocusedItem()->contentBounds().xMin + 40, 240) << c.initialFocus;
        // Every loaded card knows its number in the whole list.
        for (const auto& item : list->getItems())
            EXPECT_EQ(card(item)->index, card(item)->made);
        list->removeSelf();
    }
}

// The highest loaded item is lowest + loaded − 1. Starting at 20 loads 13 to 26; going to 2
// extends that down to 1, giving 26 items, and going to 30 extends it up instead, giving 30 − 13 +
// 1 = 18. Items already loaded stay loaded, even when the target is far from them.
struct FarFocusCase {
    int initialFocus, target, lowest;
    std::size_t loaded;
};

TEST_F(ScrollListTest, FocusingAnItemNotYetLoadedLoadsEveryItemOnTheWayToIt) {
    // Beyond the target, the items the lazy rule asks for once it is centred are loaded too.
    const FarFocusCase cases[] = {{1, 25, 1, 29}, {20, 2, 1, 26}, {20, 30, 13, 18}};
    for (const auto& c : cases) {
        auto p = params(30);
        p.initialFocus = c.initialFocus;
        horizontal(p);
        // Without a time the move is immediate, so the position can be checked with no frame run
        // in between.
        list->focusOnItem(c.target);
        EXPECT_EQ(focusedNumber(), c.target) << c.initialFocus << "->" << c.target;
        EXPECT_EQ(list->itemsGroup->lowestItemLoaded(), c.lowest) << c.initialFocus << "->" << c.target;
        EXPECT_EQ(list->itemsGroup->numItemsLoaded(), c.loaded) << c.initialFocus << "->" << c.target;
        EXPECT_NEAR(list->getFocusedItem()->contentBounds().xMin + 40, 240, 1e-9);
        list->removeSelf();
    }
}

// Just one entry is expected: with nothing focused before, there is no "lost" to send.
TEST_F(ScrollListTest, TheInitialFocusIsGivenWhileTheListIsBuilt) {
    auto p = params(10);
    p.initialFocus = 4;
    horizontal(p);
    // The list did not exist for the caller yet: nothing was focused during "got".
    EXPECT_EQ(focusLog, std::vector<std::string>({"got 4 (focused none)"}));
}

TEST_F(ScrollListTest, FocusSendsLostThenGotAndAnswersThePreviousItemDuringGot) {
    auto p = params(10);
    p.initialFocus = 4;
    horizontal(p);
    // Drops the "got 4" that building the list wrote, leaving the events of the coming change
    // alone.
    focusLog.clear();
    list->focusOnItem(6);
    EXPECT_EQ(focusLog, std::vector<std::string>({"lost 4 (focused 4)", "got 6 (focused 4)"}));
    EXPECT_EQ(focusedNumber(), 6);
    // After the change the previous item remains available as the last focus, while the focused
    // item is already the new one.
    EXPECT_EQ(card(list->itemsGroup->lastFocus())->made, 4);
    // Card 4 was made first, at 50; card 6 two places on.
    EXPECT_DOUBLE_EQ(groupX(), 240 - (50 + 90 * 2));

    // Again on the focused item: no event, no move.
    focusLog.clear();
    // Puts the group somewhere it would not be by itself. The target is 240 − 230 = 10, so a
    // repeated focus that centred the card again would move it from 17 and show up.
    list->itemsGroup->x = 17;
    list->focusOnItem(6);
    EXPECT_TRUE(focusLog.empty());
    EXPECT_DOUBLE_EQ(groupX(), 17);
}

// The group travels from 240 − 50 = 190 to 240 − 230 = 10. The number of frames is rounded up from
// the time; one frame short of it the group must not have arrived, and two more frames leave one
// to spare.
TEST_F(ScrollListTest, AnAnimatedFocusTakesAHundredMillisecondsOrTheTimeGiven) {
    horizontal(params(5));
    const double from = groupX();
    const double to = 240 - (50 + 90 * 2);
    for (double ms : {100.0, 300.0}) {
        // Returns to the first card without animation so that both durations start from the same
        // place. In the first round card 1 is already focused and the call changes nothing.
        list->focusOnItem(1);
        ASSERT_DOUBLE_EQ(groupX(), from);
        list->focusOnItem(3, ms);
        const int framesToEnd = static_cast<int>(std::ceil(ms / platform::kFrameMs));
        frames(framesToEnd - 1);
        EXPECT_NE(groupX(), to) << ms;
        frames(2);
        EXPECT_DOUBLE_EQ(groupX(), to) << ms;
    }
}

// A positive distance means the finger goes left, since it is subtracted from 240. The limit
// itself does not count as a drag: 10 leaves the group alone, while 11 moves it by the full 11 and
// not by the 1 beyond the limit.
struct DragCase {
    double distance;
    bool drags;
};

TEST_F(ScrollListTest, ATouchDragsOnlyBeyondTenUnitsAndThenAppliesTheWholeDistance) {
    const DragCase cases[] = {{8, false}, {10, false}, {11, true}, {-11, true}};
    for (const auto& c : cases) {
        focusLog.clear();
        auto p = params(10);
        p.initialFocus = 4;
        horizontal(p);
        auto focused = list->getFocusedItem();
        const double before = groupX();
        touch("began", 240, 160);
        touch("moved", 240 - c.distance, 160);
        EXPECT_DOUBLE_EQ(groupX(), c.drags ? before - c.distance : before) << c.distance;
        // Building the list logs one "got", and the start of a drag adds one "lost". The text of
        // the "got" is not compared, because in later rounds it was written while the fixture
        // still pointed to the previous list.
        EXPECT_EQ(focusLog.size(), c.drags ? 2u : 1u) << c.distance;
        if (c.drags) {
            EXPECT_EQ(focusLog.back(), "lost 4 (focused 4)");
        }
        // Forgets the phases received so far, so what follows shows whether the release alone
        // reached the card. After a drag the list keeps the release to itself.
        card(focused)->touches.clear();
        touch("ended", 240 - c.distance, 160);
        if (!c.drags) {
            // A tap: the card under the finger gets the release itself.
            EXPECT_EQ(card(focused)->touches, std::vector<std::string>({"ended"})) << c.distance;
            EXPECT_EQ(focusedNumber(), 4);
        } else {
            EXPECT_TRUE(card(focused)->touches.empty()) << c.distance;
        }
        // Lets the slide that follows a drag run out before the list is taken down.
        frames(10);
        list->removeSelf();
    }
}

// Both time and net distance decide. A quick move of 40 goes one card on in the direction of the
// finger's pull, left to 5 or right to 3, but the same distance over 600 ms returns to card 4.
struct SwipeCase {
    const char* what;
    double ms, distance;  // distance: finger movement, negative to the left
    int focusedAfter;
};

TEST_F(ScrollListTest, AQuickSwipeGoesToTheNeighbourAndASlowOneSnapsBack) {
    const SwipeCase cases[] = {
        {"quick left", 300, -40, 5},
        {"slow left", 600, -40, 4},
        {"quick right", 300, 40, 3},
        {"quick but short", 300, 0, 4},
    };
    for (const auto& c : cases) {
        auto p = params(10);
        p.initialFocus = 4;
        horizontal(p);
        touch("began", 240, 160);
        // Half the time passes before the first move and half before the last, so the release
        // comes about the stated time after the touch began. The cast drops a fraction of a frame.
        const int half = static_cast<int>(c.ms / platform::kFrameMs / 2);
        frames(half);
        // Half of 40 already exceeds the drag limit of 10. For the zero distance, 11 is added so
        // that a drag really starts and is then brought back to where it began; otherwise the case
        // would be a tap.
        touch("moved", 240 + c.distance / 2 + (c.distance == 0 ? 11 : 0), 160);
        frames(half);
        touch("moved", 240 + c.distance, 160);
        touch("ended", 240 + c.distance, 160);
        EXPECT_EQ(focusedNumber(), c.focusedAfter) << c.what;
        frames(7);  // 100 ms
        // Card 4 was made first and lies at 50. Card 5 is then at 140, which puts the group at
        // 100; card 3 is at −40, which puts it at 280; staying on 4 gives 190.
        EXPECT_DOUBLE_EQ(groupX(), 240 - (50 + 90 * (c.focusedAfter - 4))) << c.what;
        list->removeSelf();
    }
}

// The swipe is quick and 40 long, enough to go on to a fourth card if there were one. Loading
// without laziness places the cards from 1, so card 3 lies at 230 and the group comes back to 10.
TEST_F(ScrollListTest, AQuickSwipeAtTheLastItemSnapsBackToIt) {
    auto p = params(3);
    p.disableLazy = true;
    p.initialFocus = 3;
    horizontal(p);
    touch("began", 240, 160);
    frames(5);
    touch("moved", 200, 160);
    touch("ended", 200, 160);
    EXPECT_EQ(focusedNumber(), 3);
    frames(7);
    EXPECT_DOUBLE_EQ(groupX(), 240 - (50 + 90 * 2));
}

TEST_F(ScrollListTest, AVerticalListJudgesTheSwipeByTheVerticalDistance) {
    auto p = params(6);
    p.disableLazy = true;
    p.initialFocus = 3;
    // Built directly because the fixture's helper makes horizontal lists, so the test must also
    // put the list on the stage itself.
    list = MVScrollList::newVerticalScrollList(engine, p);
    engine.stage()->insert(list);
    // Cards 60 high, 10 apart: card k at 40 + 70 (k − 1).
    EXPECT_DOUBLE_EQ(list->itemsGroup->y, 160 - (40 + 70 * 2));
    EXPECT_DOUBLE_EQ(list->itemsGroup->x, 240);
    // Sideways movement counts for nothing.
    touch("began", 240, 160);
    // Sixty units sideways would be a drag in a horizontal list. Here the following 30 upwards
    // decide: the group goes from 160 − 180 = −20 to 160 − 250 = −90 when card 4 is centred.
    touch("moved", 300, 160);
    EXPECT_DOUBLE_EQ(list->itemsGroup->x, 240);
    touch("moved", 300, 130);  // up: towards the next card
    frames(3);
    touch("ended", 300, 130);
    EXPECT_EQ(focusedNumber(), 4);
    frames(7);
    EXPECT_DOUBLE_EQ(list->itemsGroup->y, 160 - (40 + 70 * 3));
}

struct BorderCase {
    int focus;
    double delta;
    bool moves;
};

// Neighbouring centres are 170 + 10 = 180 apart. With card 2 centred, the first card's left edge
// is at 155 − 180 = −25: a drag of 179 takes it to 154 and is accepted, one of 180 takes it onto
// 155 and is refused. The last card's right edge, at 325 + 180 = 505, mirrors this for drags to
// the left.
TEST_F(ScrollListTest, ADragThatWouldCarryAnEdgeOntoABorderIsDropped) {
    // Cards 170 wide: the first card's left edge lies on 155 when it is centred, the last card's
    // right edge on 325.
    const BorderCase cases[] = {
        {1, 11, false}, {1, -11, true},  {3, -11, false}, {3, 11, true},
        {2, 179, true}, {2, 180, false}, {2, -179, true}, {2, -180, false},
    };
    for (const auto& c : cases) {
        auto p = params(3, 170);
        p.disableLazy = true;
        p.leftBorder = 155;
        p.rightBorder = 325;
        p.initialFocus = c.focus;
        horizontal(p);
        const double before = groupX();
        touch("began", 240, 160);
        touch("moved", 240 + c.delta, 160);
        // A refused drag leaves the group exactly where it was; it is not shortened to fit the
        // border.
        EXPECT_DOUBLE_EQ(groupX(), c.moves ? before + c.delta : before) << c.focus << " " << c.delta;
        touch("ended", 240 + c.delta, 160);
        frames(10);
        list->removeSelf();
    }
}

// Focus is disabled because a list with focus would slide to a card on release instead of
// coasting. The 200 items leave far more room than the coast needs.
TEST_F(ScrollListTest, MomentumStartsFromTheSwipeSpeedAndLosesATenthEachFrame) {
    auto p = params(200);
    p.disableFocus = true;
    horizontal(p);
    touch("began", 400, 160);
    frames(30);  // 500 ms
    // Both moves come in the same frame, so the expected speed can only follow from the whole way
    // since the touch began, 200 units, and the 500 ms it took.
    touch("moved", 300, 160);
    touch("moved", 200, 160);
    touch("ended", 200, 160);
    ASSERT_TRUE(list->itemsGroup->moving());
    // 200 units in 0.5 s: 8 units per frame, then 7.2, 6.48 ...
    double speed = -8;
    int steps = 0;
    // The cap keeps a coast that never ends from hanging the test. The frame in which the momentum
    // stops is left out of the comparison, as it need not move the group by the expected step.
    while (list->itemsGroup->moving() && steps < 100) {
        const double before = groupX();
        frames(1);
        if (!list->itemsGroup->moving()) break;
        EXPECT_NEAR(groupX() - before, speed, 1e-6) << steps;
        speed *= 0.9;
        ++steps;
    }
    // 8 × 0.9^k falls below 0.2 after 36 steps.
    EXPECT_EQ(steps, 36);
    // A new touch stops a momentum at once.
    touch("began", 300, 160);
    // Some time must pass between began and release, or the list would not coast at all.
    frames(3);
    touch("moved", 150, 160);
    touch("ended", 150, 160);
    frames(2);
    ASSERT_TRUE(list->itemsGroup->moving());
    touch("began", 300, 160);
    // Read after the touch began, so any movement in the next frames could come only from a
    // momentum that was not stopped.
    const double held = groupX();
    frames(3);
    EXPECT_DOUBLE_EQ(groupX(), held);
    EXPECT_FALSE(list->itemsGroup->moving());
}

// No frame runs between began and ended, so the elapsed time is zero and a distance divided by it
// would give no usable speed. The list is expected to stay at rest.
TEST_F(ScrollListTest, AReleaseAtTheMomentOfItsStartCoastsNot) {
    auto p = params(50);
    p.disableFocus = true;
    horizontal(p);
    touch("began", 400, 160);
    touch("moved", 300, 160);
    touch("ended", 300, 160);
    EXPECT_FALSE(list->itemsGroup->moving());
}

// Eight cards span 8 × 90 − 10 = 710, more than the 440 between the borders. Starting at 20, their
// far edge is at 730; the drag brings it to 630, leaving 170 for the coast to cover before it must
// stop.
TEST_F(ScrollListTest, MomentumStopsAtTheBorderItReaches) {
    auto p = params(8);
    p.disableFocus = true;
    p.disableLazy = true;
    p.leftBorder = 20;
    p.rightBorder = 460;
    horizontal(p);
    list->alignWithMinBorder();
    ASSERT_DOUBLE_EQ(list->getItems().front()->contentBounds().xMin, 20);
    touch("began", 400, 160);
    frames(3);
    touch("moved", 300, 160);
    touch("ended", 300, 160);
    ASSERT_TRUE(list->itemsGroup->moving());
    frames(120);
    EXPECT_FALSE(list->itemsGroup->moving());
    // The items' far edge rests on the right border.
    const auto items = list->getItems();
    EXPECT_NEAR(items.back()->contentBounds().xMax, 460, 1e-9);
}

// Two animations follow each other, first the shrinking and then the closing of the gap, each
// finished within 16 frames. Checks after 8 frames catch each one halfway; the final slide to the
// closest card comes after both.
TEST_F(ScrollListTest, RemovingAnItemShrinksItThenClosesTheGapAndLowersTheIndexes) {
    auto p = params(5);
    p.disableLazy = true;
    p.initialFocus = 3;
    horizontal(p);
    // Keeps its own set of the original five, so the subscripts below still mean the old places
    // after the list has dropped one, and the removed card stays alive to be examined.
    auto items = list->getItems();
    auto removed = items[2];
    list->removeItemFromList(3, 1, true);
    // The focus is gone as soon as the removal starts, while the card is still visible and
    // shrinking.
    EXPECT_EQ(list->getFocusedItem(), nullptr);
    frames(8);
    EXPECT_GT(removed->xScale, 0);
    EXPECT_LT(removed->xScale, 1);
    frames(8);  // 250 ms: gone
    EXPECT_TRUE(removed->removed());
    EXPECT_EQ(list->getItems().size(), 4u);
    // The former cards 4 and 5 become 3 and 4; the one before the gap keeps its index.
    EXPECT_EQ(card(items[3])->index, 3);
    EXPECT_EQ(card(items[4])->index, 4);
    EXPECT_EQ(card(items[1])->index, 2);
    frames(8);
    EXPECT_LT(items[3]->x, 50 + 90 * 3);
    EXPECT_GT(items[3]->x, 50 + 90 * 2);
    frames(8);
    EXPECT_DOUBLE_EQ(items[3]->x, 50 + 90 * 2);
    EXPECT_DOUBLE_EQ(items[4]->x, 50 + 90 * 3);
    EXPECT_EQ(list->itemsGroup->itemsXPositions(), std::vector<double>({50, 140, 230, 320}));
    // Then the list snaps to the closest card: the former fourth.
    EXPECT_EQ(list->getFocusedItem(), items[3]);
    frames(7);
    // The former fourth card has moved from 320 to 230, the place of the removed one, so centring
    // it needs a group position of 10.
    EXPECT_DOUBLE_EQ(groupX(), 240 - 230);
    EXPECT_DOUBLE_EQ(list->itemsGroup->overlay()->width(), 4 * 90 - 10);
}

// Without the animation flag the item is gone when the call returns, and no frame is needed.
// Asking an empty list for its closest or focused item must give nothing instead of failing.
TEST_F(ScrollListTest, RemovingTheOnlyItemLeavesAnEmptyListWithoutAClosestItem) {
    auto p = params(1);
    p.disableLazy = true;
    horizontal(p);
    list->removeItemFromList(1);
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_FALSE(list->itemsGroup->getClosestItem());
    EXPECT_EQ(list->getFocusedItem(), nullptr);
}

TEST_F(ScrollListTest, InsertingAnItemMovesTheLaterOnesOnAndRaisesTheirIndexesByOne) {
    auto p = params(5);
    p.disableLazy = true;
    p.initialFocus = 1;
    horizontal(p);
    auto items = list->getItems();
    // Made outside the callback, with a number no list place can match, so the index 3 checked
    // below must have been written by the list.
    auto extra = std::make_shared<Card>(80, 60, 99);
    list->addItemToList(3, 1, extra, true);
    // The new card takes the third place and the focus at once.
    EXPECT_DOUBLE_EQ(extra->x, 230);
    EXPECT_EQ(list->getFocusedItem(), extra);
    EXPECT_EQ(extra->index, 3);
    // The old third card starts at 230, shares that place with the new one at first, and slides on
    // to 320. Halfway through it lies strictly between the two.
    frames(8);
    EXPECT_GT(items[2]->x, 230);
    EXPECT_LT(items[2]->x, 320);
    frames(8);
    EXPECT_DOUBLE_EQ(items[2]->x, 320);
    EXPECT_DOUBLE_EQ(items[4]->x, 500);
    EXPECT_EQ(card(items[0])->index, 1);
    EXPECT_EQ(card(items[1])->index, 2);
    EXPECT_EQ(card(items[2])->index, 4);
    EXPECT_EQ(card(items[3])->index, 5);
    EXPECT_EQ(card(items[4])->index, 6);
    EXPECT_EQ(list->itemsGroup->itemsXPositions(), std::vector<double>({50, 140, 230, 320, 410, 500}));
    EXPECT_DOUBLE_EQ(list->itemsGroup->overlay()->width(), 6 * 90 - 10);
}

TEST_F(ScrollListTest, ACardsButtonIsPressedByATapAndADragBetweenButtonsScrolls) {
    int presses = 0;
    // Filled in by hand because these items are groups holding a button, not the cards that the
    // fixture's callback makes.
    ScrollListParams p;
    p.numItems = 10;
    p.centerX = 240;
    p.centerY = 160;
    p.xOffset = 10;
    p.itemCallback = [this, &presses](int, int) {
        auto cardGroup = std::make_shared<platform::Group>();
        auto bg = engine.display().newRect(0, 0, 100, 120, cardGroup.get());
        bg->setFillColor({0.3});
        auto button = engine.display().newRect(0, 30, 40, 20, cardGroup.get());
        std::weak_ptr<platform::Rect> weak = button;
        button->addEventListener("touch", mv::Value([this, weak, &presses](mv::Args a) -> mv::Value {
                                     auto b = weak.lock();
                                     const auto e = mv::arg(a, 0).table();
                                     const std::string phase = e->string("phase");
                                     // Ties touch 1 to the button, so later phases reach it even
                                     // when the finger has left its area. The matching release at
                                     // "ended" frees the touch for others.
                                     if (phase == "began") engine.input().setFocus(b, 1);
                                     if (phase == "ended") {
                                         engine.input().setFocus(nullptr, 1);
                                         // A release counts as a press only while the finger is
                                         // still over the button, which is why sliding 40 away
                                         // leaves the count at 1.
                                         if (b->hitsContentPoint({e->number("x"), e->number("y")})) ++presses;
                                     }
                                     return true;
                                 }));
        return cardGroup;
    };
    horizontal(p);
    const auto focused = list->getFocusedItem();
    // The background was added first, so the button is the second child.
    auto button = std::static_pointer_cast<platform::Group>(focused)->children()[1];
    const auto at = button->contentBounds();
    const double bx = (at.xMin + at.xMax) / 2, by = (at.yMin + at.yMax) / 2;
    touch("began", bx, by);
    touch("ended", bx, by);
    EXPECT_EQ(presses, 1);
    // The button owns the touch it began: sliding off it does not scroll the list.
    const double before = groupX();
    touch("began", bx, by);
    touch("moved", bx - 40, by);
    EXPECT_DOUBLE_EQ(groupX(), before);
    touch("ended", bx - 40, by);
    EXPECT_EQ(presses, 1);
    // Between buttons the list scrolls.
    touch("began", bx, by - 30);
    touch("moved", bx - 40, by - 30);
    EXPECT_DOUBLE_EQ(groupX(), before - 40);
    touch("ended", bx - 40, by - 30);
    EXPECT_EQ(presses, 1);
}

// The lists are compared through the order of items asked for and the group's position. Item 2 is
// the initial focus and is made first at 50, so both groups stand at 190, even though the
// positional list has focus disabled.
TEST_F(ScrollListTest, TheRecordFormAndThePositionalFormBuildTheSameList) {
    auto record = mv::record({{"numItems", 4},
                              {"centerX", 240},
                              {"centerY", 160},
                              {"xOffset", 10},
                              {"initialFocus", 2},
                              {"leftBorder", 155},
                              {"itemCallback", mv::Value([this](mv::Args a) -> mv::Value {
                                   made.push_back(static_cast<int>(mv::arg(a, 0).number()));
                                   return mv::Value(std::make_shared<Card>(80, 60, 0));
                               })}});
    auto fromRecord = MVScrollList::newHorizontalScrollList(engine, *record);
    EXPECT_EQ(fromRecord->itemsGroup->params().leftBorder, std::optional<double>(155));
    EXPECT_DOUBLE_EQ(fromRecord->itemsGroup->x, 240 - 50);
    // Saved before the log is cleared, so the second build can be compared with the first.
    const auto fromRecordMade = made;
    made.clear();
    // The item count and the callback are left unset here, as the positional call passes them
    // separately.
    ScrollListParams rest;
    rest.centerX = 240;
    rest.centerY = 160;
    rest.xOffset = 10;
    rest.initialFocus = 2;
    auto positional = MVScrollList::newHorizontalScrollList(
        engine, 4,
        [this](int index, int) {
            made.push_back(index);
            return std::make_shared<Card>(80, 60, 0);
        },
        "", rest, true);
    EXPECT_EQ(made, fromRecordMade);
    EXPECT_TRUE(positional->itemsGroup->params().disableFocus);
    EXPECT_DOUBLE_EQ(positional->itemsGroup->x, 240 - 50);
}

// With a section size callback, the count of 2 means sections: they hold 2 + 3 = 5 items. The
// previous offset shifts a header alone, while the cursor moves by the header's width plus the
// next offset, 30 + 20 = 50, so the first card's centre is 50 + 10 + 40 = 100.
TEST_F(ScrollListTest, SectionsStartWithTheirHeadersAndNumberTheirItemsFromOne) {
    auto p = params(2);
    p.disableLazy = true;
    p.headerPreviousOffSet = 5;
    p.headerNextOffSet = 20;
    p.sectionHeaderCallback = [](int) { return std::make_shared<platform::Rect>(30, 20); };
    p.sectionSizeCallback = [](int section) { return section == 1 ? 2 : 3; };
    horizontal(p);
    const auto items = list->getItems();
    ASSERT_EQ(items.size(), 5u);
    std::vector<std::pair<int, int>> places;
    for (const auto& i : items)
        places.emplace_back(card(i)->section, card(i)->index);
    EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}}));
    // Header 1 at 0 + 15 + 5; the cursor then 50; card 1 at 50 + 40 + 10.
    const auto headers = list->itemsGroup->headerGroup()->children();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_DOUBLE_EQ(headers[0]->x, 20);
    EXPECT_DOUBLE_EQ(items[0]->x, 100);
    // Card 2 ends at 230; header 2 at 230 + 15 + 5, the cursor then 280.
    EXPECT_DOUBLE_EQ(headers[1]->x, 250);
    EXPECT_DOUBLE_EQ(items[2]->x, 330);
}

}  // namespace

// Code that holds only values builds lists through the module's record; a missing record stops.
TEST_F(ScrollListTest, TheModuleAnswersTheRecordFormsOfBothBuilders) {
    // Goes through the module registry, so it covers the builders as values taken from a table and
    // called with a single record.
    const mv::Value module = engine.modules().require("mvlibrary.MVScrollList");
    ASSERT_TRUE(module.isTable());
    auto record = mv::record({{"numItems", 3},
                              {"centerX", 240},
                              {"centerY", 160},
                              {"yOffset", 10},
                              {"itemCallback", mv::Value([this](mv::Args a) -> mv::Value {
                                   made.push_back(static_cast<int>(mv::arg(a, 0).number()));
                                   return mv::Value(std::make_shared<Card>(80, 60, 0));
                               })}});
    const mv::Value vertical = module.table()->get("newVerticalScrollList")(mv::Value(record));
    const auto list = vertical.as<mvlibrary::ScrollList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemsGroup->params().orientationY, 1);
    EXPECT_EQ(made, (std::vector<int>{1, 2, 3}));
    // A number is not a record, so the builder must throw instead of building a list from nothing.
    EXPECT_THROW(module.table()->get("newHorizontalScrollList")(mv::Value(42)), mv::Error);
}
