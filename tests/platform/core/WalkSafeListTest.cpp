/*
 * Checks what a WalkSafeList promises when its entries are added, removed or cleared while it is
 * being walked. A walk visits the entries that were there when it began, less those removed before
 * their turn; additions wait for the next walk. Removed entries are only marked while a walk runs
 * and leave storage when the outermost walk ends, so the tests compare size(), which counts live
 * entries, with slots().size(), which counts marked ones too. The small helpers record visited ids
 * in order, and a parameterised suite runs one table of mid-walk changes through the same steps.
 */
#include "platform/core/WalkSafeList.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using platform::Compaction;
using platform::WalkSafeList;

namespace {

// An entry that may act on its own list when its turn comes.
struct Item {
    // Not a unique key: one test adds two entries with the same id and expects both to be removed
    // together.
    int id = 0;
    std::function<void()> onVisit;
    bool removed = false;
};

using List = WalkSafeList<Item>;

// Removes each entry with this id, not just the first. The same call marks inside a walk and drops
// outside one, so tests use it for both.
void removeId(List& list, int id) {
    list.removeIf([id](const Item& i) { return i.id == id; });
}

// The ids of the live entries, as the next walk sees them.
std::vector<int> ids(List& list) {
    std::vector<int> out;
    // This is itself a walk, so calling ids() from inside a callback makes a nested walk with its
    // own beginning.
    list.forEach([&](Item& i) { out.push_back(i.id); });
    return out;
}

// Walks the list once, recording each visited id and running its action.
std::vector<int> walk(List& list) {
    std::vector<int> seen;
    list.forEach([&](Item& i) {
        seen.push_back(i.id);
        const auto action = i.onVisit;  // the entry may move while it runs
        // Most entries have no action, and calling an empty std::function throws
        // std::bad_function_call.
        if (action) action();
    });
    return seen;
}

// What entry 2 does to the list when its turn comes, and what each walk must then see.
struct Case {
    const char* name;
    std::function<void(List&)> second;
    // The length of secondWalk also serves as the size expected right after the first walk.
    std::vector<int> firstWalk, secondWalk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ChangesDuringAWalk : public testing::TestWithParam<Case> {};

TEST_P(ChangesDuringAWalk, AreSeenByTheNextWalkOnly) {
    List list;
    for (int id = 1; id <= 4; ++id)
        list.add({id});
    // The action is set in a walk of its own, before the one under test. It keeps its own copy of
    // the case's function and a reference to the list, which lives until the test ends.
    list.forEach([&](Item& i) {
        if (i.id == 2) i.onVisit = [&list, f = GetParam().second] { f(list); };
    });
    EXPECT_EQ(walk(list), GetParam().firstWalk) << "first walk";
    // With no marks left, live and stored counts agree. For RemoveSelfDuringWalk both are 3: four
    // entries less entry 2.
    EXPECT_EQ(list.size(), GetParam().secondWalk.size());
    EXPECT_EQ(list.slots().size(), list.size()) << "the removed entries are dropped after the walk";
    EXPECT_EQ(ids(list), GetParam().secondWalk) << "second walk";
}

const Case kCases[] = {
    {"AddDuringWalk", [](List& list) { list.add({5}); }, {1, 2, 3, 4}, {1, 2, 3, 4, 5}},
    {"AddManyDuringWalkMovesTheEntries",
     [](List& list) {
         // Fifty additions take the list from 4 to 54 entries, enough to make growing storage
         // relocate while entry 2's action is still running.
         for (int id = 10; id < 60; ++id)
             list.add({id});
     },
     {1, 2, 3, 4},
     [] {
         std::vector<int> v{1, 2, 3, 4};
         for (int id = 10; id < 60; ++id)
             v.push_back(id);
         return v;
     }()},
    {"RemoveSelfDuringWalk", [](List& list) { removeId(list, 2); }, {1, 2, 3, 4}, {1, 3, 4}},
    {"RemoveNotYetVisited", [](List& list) { removeId(list, 3); }, {1, 2, 4}, {1, 2, 4}},
    {"RemoveAlreadyVisited", [](List& list) { removeId(list, 1); }, {1, 2, 3, 4}, {2, 3, 4}},
    {"AddThenRemoveTheAddedOne",
     [](List& list) {
         // The removal has to find an entry added during the same visit, so 5 shows up in neither
         // walk.
         list.add({5});
         removeId(list, 5);
     },
     {1, 2, 3, 4},
     {1, 2, 3, 4}},
    {"ClearDuringWalk", [](List& list) { list.clear(); }, {1, 2}, {}},
    {"ClearThenAddDuringWalk",
     [](List& list) {
         // Clearing takes 3 and 4 before their turn, so the first walk ends after 2. Entry 7 comes
         // after the clear and must survive the clean-up that follows the walk.
         list.clear();
         list.add({7});
     },
     {1, 2},
     {7}},
};

// GoogleTest builds test names from these strings, so each case name must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(WalkSafeList, ChangesDuringAWalk, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(WalkSafeList, NestedWalksEachSeeTheirOwnBeginning) {
    List list;
    list.add({1});
    list.add({2});
    list.add({3});
    std::vector<int> inner;
    list.forEach([&](Item& i) {
        if (i.id != 1) return;
        // After these two calls the live entries are 1, 3 and 4. The outer walk skips 2 and 3 as
        // removed and 4 as added too late, so it visits entry 1 alone.
        list.add({4});
        removeId(list, 2);
        // The inner walk begins after the add and the removal.
        inner = ids(list);
        // A removal inside the inner walk, of an entry the outer walk has not reached.
        removeId(list, 3);
    });
    EXPECT_EQ(inner, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
}

TEST(WalkSafeList, RemovedEntriesStayUntilTheOutermostWalkEnds) {
    List list;
    for (int id = 1; id <= 3; ++id)
        list.add({id});
    // Taken between the two walk ends, the only moment that tells whether the inner end left the
    // marked entry 2 in place.
    std::size_t slotsAfterInner = 0;
    list.forEach([&](Item& i) {
        if (i.id != 1) return;
        list.forEach([&](Item& j) {
            if (j.id == 2) removeId(list, 2);
        });
        slotsAfterInner = list.slots().size();
        EXPECT_TRUE(list.walking());
    });
    EXPECT_EQ(slotsAfterInner, 3u) << "the inner walk's end must not move entries under the outer one";
    EXPECT_EQ(list.slots().size(), 2u);
    EXPECT_FALSE(list.walking());
}

TEST(WalkSafeList, RemovalOutsideAWalkDropsTheEntryAtOnce) {
    List list;
    auto held = std::make_shared<int>(0);
    list.add({1, [held] {}});
    list.add({2});
    const std::weak_ptr<int> weak = held;
    // From here the entry's closure is the only owner of the int, so the weak pointer expires only
    // if the entry itself is destroyed and not merely marked.
    held.reset();
    removeId(list, 1);
    EXPECT_TRUE(weak.expired()) << "what the removed entry held is let go of";
    EXPECT_EQ(list.slots().size(), 1u);
    EXPECT_EQ(ids(list), (std::vector<int>{2}));
}

TEST(WalkSafeList, AThrowingCallbackLeavesItConsistent) {
    List list;
    for (int id = 1; id <= 4; ++id)
        list.add({id});
    // Entry 3 is marked and 5 is added before the throw, so five slots are held at that point;
    // dropping 3 on the way out leaves the four checked below.
    EXPECT_THROW(list.forEach([&](Item& i) {
        if (i.id == 1) removeId(list, 3);
        if (i.id == 2) {
            list.add({5});
            throw std::runtime_error("listener failed");
        }
    }),
                 std::runtime_error);
    EXPECT_FALSE(list.walking());
    EXPECT_EQ(list.slots().size(), 4u) << "the removal is carried out although the walk was left";
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 4, 5}));
    // Removals after the failed walk are carried out at once again.
    removeId(list, 1);
    EXPECT_EQ(list.slots().size(), 3u);
}

TEST(WalkSafeList, AThrowingInnerWalkKeepsTheOuterOneSafe) {
    List list;
    for (int id = 1; id <= 3; ++id)
        list.add({id});
    std::vector<int> seen;
    list.forEach([&](Item& i) {
        seen.push_back(i.id);
        if (i.id != 1) return;
        try {
            // The inner walk throws on its first entry, the same entry 1 the outer walk is
            // visiting. Unwinding may end the inner walk only: a compaction here would shift
            // entries 2 and 3 under the outer one.
            list.forEach([&](Item&) {
                removeId(list, 1);
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(list.slots().size(), 3u) << "still inside the outer walk";
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ids(list), (std::vector<int>{2, 3}));
}

TEST(WalkSafeList, AnsweringTrueStopsTheWalk) {
    List list;
    for (int id = 1; id <= 4; ++id)
        list.add({id});
    std::vector<int> seen;
    // A callback that returns bool can stop the walk with true, and forEach passes on whether that
    // happened. Callbacks returning nothing run to the end.
    EXPECT_TRUE(list.forEach([&](Item& i) {
        seen.push_back(i.id);
        return i.id == 2;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(list.forEach([](Item&) { return false; }));
}

TEST(WalkSafeList, BackwardWalkKeepsTheSameRules) {
    List list;
    for (int id = 1; id <= 4; ++id)
        list.add({id});
    std::vector<int> seen;
    // Going from the end, 4 and 3 are visited, then 2, and 1 is skipped as removed. Entry 5 lands
    // behind the starting point.
    list.forEachBackward([&](Item& i) {
        seen.push_back(i.id);
        if (i.id == 3) {
            removeId(list, 1);  // not reached yet
            list.add({5});      // not visited by this walk
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(ids(list), (std::vector<int>{2, 3, 4, 5}));
}

TEST(WalkSafeList, ADestructorRunByCompactionMayUseTheList) {
    List list;
    // Entry 1 holds a guard whose destruction removes entry 2 and adds entry 3: it runs when the
    // list drops entry 1, which must by then be whole.
    struct Guard {
        explicit Guard(List& l) : list(l) {}
        List& list;
        ~Guard() {
            removeId(list, 2);
            list.add({3});
        }
    };
    auto guard = std::make_shared<Guard>(list);
    list.add({1, [guard] {}});
    // Leaves entry 1's closure as the last owner, so the guard is destroyed exactly when the list
    // drops that entry.
    guard.reset();
    list.add({2});
    // Entry 1 is marked here and dropped after the walk; its guard then calls back into the list,
    // removing 2 and adding 3, which leaves one entry in one slot.
    list.forEach([&](Item& i) {
        if (i.id == 1) removeId(list, 1);
    });
    EXPECT_EQ(ids(list), (std::vector<int>{3}));
    EXPECT_EQ(list.slots().size(), 1u);
}

// A handle that knows itself when it has ended, as timers and tweens do.
struct Handle {
    int id = 0;
    bool active = true;
};
// Lets the list read the removed mark from the handle itself, so an owner can end an entry without
// going through removeIf.
struct Ended {
    static bool removed(const std::shared_ptr<Handle>& h) { return !h->active; }
};

TEST(WalkSafeList, HandlesMarkedByTheirOwnerLeaveOnNote) {
    WalkSafeList<std::shared_ptr<Handle>, Ended> list;
    auto a = std::make_shared<Handle>(Handle{1});
    auto b = std::make_shared<Handle>(Handle{2});
    list.add(a);
    list.add(b);
    std::vector<int> seen;
    list.forEach([&](const std::shared_ptr<Handle>& h) {
        seen.push_back(h->id);
        if (h->id == 1) {
            b->active = false;
            // The handle is marked inactive first and noted second. The live count falls to 1 at
            // once, while the slot goes when the walk ends.
            list.noteRemoved(b);
            EXPECT_EQ(list.size(), 1u);
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{1}));
    EXPECT_EQ(list.slots().size(), 1u);
    EXPECT_EQ(b.use_count(), 1) << "the list let go of the ended handle";
}

TEST(WalkSafeList, AHandleNotedOutsideAWalkLeavesAtOnceAndAStrangerChangesNothing) {
    WalkSafeList<std::shared_ptr<Handle>, Ended> list;
    auto a = std::make_shared<Handle>(Handle{1});
    auto b = std::make_shared<Handle>(Handle{2});
    list.add(a);
    list.add(b);
    auto stranger = std::make_shared<Handle>(Handle{3});
    // The stranger is inactive like a handle that really ended, so only its absence from the list
    // can keep it from being counted.
    stranger->active = false;
    list.noteRemoved(stranger);
    EXPECT_EQ(list.size(), 2u) << "a handle of another list is not counted here";
    a->active = false;
    list.noteRemoved(a);
    EXPECT_EQ(list.slots().size(), 1u);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(list.slots()[0], b);
}

TEST(WalkSafeList, WhenHalfKeepsMarksUntilHalfTheListIsRemoved) {
    WalkSafeList<Item> list(Compaction::whenHalf);
    for (int id = 1; id <= 8; ++id)
        list.add({id});
    // Three marks of eight stay below half. The fourth, removed further down, reaches half and
    // cuts the slots from 8 to 4.
    for (int id = 1; id <= 3; ++id)
        removeId(list, id);
    EXPECT_EQ(list.slots().size(), 8u) << "three marks of eight wait";
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(ids(list), (std::vector<int>{4, 5, 6, 7, 8}));
    removeId(list, 4);
    EXPECT_EQ(list.slots().size(), 4u);
    EXPECT_EQ(ids(list), (std::vector<int>{5, 6, 7, 8}));
    removeId(list, 5);
    // One mark of four is again below half, so the sweep is asked for explicitly to bring the
    // slots down to 3.
    list.sweep();
    EXPECT_EQ(list.slots().size(), 3u);
}

TEST(WalkSafeList, RemoveIfAnswersHowManyAndSkipsRemovedOnes) {
    List list;
    list.add({1});
    list.add({2});
    list.add({1});
    list.forEach([&](Item& i) {
        if (i.id != 2) return;
        // Both entries with id 1 are counted, the one already visited and the one still to come.
        // They stay in their slots as marks, so the second call must pass over them and answer 0.
        EXPECT_EQ(list.removeIf([](const Item& x) { return x.id == 1; }), 2u);
        EXPECT_EQ(list.removeIf([](const Item& x) { return x.id == 1; }), 0u) << "already removed";
        EXPECT_FALSE(list.anyOf([](const Item& x) { return x.id == 1; }));
        EXPECT_EQ(list.size(), 1u);
    });
    EXPECT_EQ(ids(list), (std::vector<int>{2}));
}

}  // namespace
