/*
 * Checks the table helpers on small records and lists: filling defaults, copying, merging,
 * comparing, shuffling, sorting and the weak containers. Each test builds its own tables, calls a
 * helper and reads the outcome back through the table or through numbers(). List positions start
 * at 1, and a nil value stands for an absent key. Random tests seed their generators with fixed
 * numbers, so a run repeats exactly. Tests that tie tables into cycles set the linking keys to nil
 * at the end, since tables are held by shared pointers and would otherwise keep each other alive.
 */
#include "mvlibrary/core/MVTable.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace t = mvlibrary::table;
using mv::Table;
using mv::TablePtr;
using mv::Value;

namespace {
// Turns a list into plain doubles so that a test can compare the whole order at once; it reads
// elements with number(), so it suits lists of numbers.
std::vector<double> numbers(const TablePtr& list) {
    std::vector<double> out;
    for (const auto& v : list->items())
        out.push_back(v.number());
    return out;
}
}  // namespace

TEST(InsertDefaultKeys, CasesOfPresentMissingAndMismatchedValues) {
    struct Case {
        const char* name;
        Value mine, fallback;
        bool overwrite;
        Value expected;
    };
    auto record = mv::record({{"deep", 1}});
    const Case cases[] = {
        {"missing takes the default", Value(), 7, false, 7},
        {"false is present", false, true, false, false},
        {"false is replaced with overwrite", false, true, true, true},
        {"a number stays over a record", 3, record, false, 3},
        {"overwrite puts the record in", 3, record, true, record},
        {"a text stays", "mine", "theirs", false, "mine"},
    };
    for (const auto& c : cases) {
        auto main = mv::table();
        // A nil row leaves the key unset, so the first case really starts from a missing key.
        if (!c.mine.isNil()) main->set("k", c.mine);
        auto out = t::insertDefaultKeys(main, mv::record({{"k", c.fallback}}), c.overwrite);
        // The table passed in is filled in place and handed back, not replaced by a new one.
        EXPECT_EQ(out, main) << c.name;
        EXPECT_EQ(main->get("k"), c.expected) << c.name;
    }
}

TEST(InsertDefaultKeys, NestedRecordsAreFilledAndNestedDefaultsShared) {
    auto style = mv::record({{"size", 12}, {"font", "sans"}});
    auto defaults = mv::record({{"style", style}, {"inner", mv::record({{"a", 1}, {"b", 2}})}});
    // The options have their own inner but no style, so one call takes both paths: filling a
    // record that is there and taking over one that is missing.
    auto options = mv::record({{"inner", mv::record({{"a", 10}})}});
    t::insertDefaultKeys(options, defaults);

    EXPECT_EQ(options->table("inner")->number("a"), 10);  // kept
    EXPECT_EQ(options->table("inner")->number("b"), 2);   // filled in the nested record
    // Filling works inside the options' own record; the defaults' record is not put in its place.
    EXPECT_NE(options->table("inner"), defaults->table("inner"));
    // The nested default is shared: changing it through the options changes the defaults.
    ASSERT_EQ(options->table("style"), style);
    options->table("style")->set("size", 40);
    EXPECT_EQ(defaults->table("style")->number("size"), 40);
}

TEST(InsertDefaultKeys, MissingRecordsAndSelfContainingRecords) {
    // A null table to fill gives a new one that holds the defaults, and two nulls give an empty
    // table rather than null.
    auto filled = t::insertDefaultKeys(nullptr, mv::record({{"x", 1}}));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->number("x"), 1);
    EXPECT_TRUE(t::insertDefaultKeys(nullptr, nullptr)->empty());

    // Records that hold themselves do not fill forever.
    auto main = mv::table(), defaults = mv::record({{"z", 3}});
    // Both sides hold themselves under the same key, so filling self leads back to the pair
    // already being filled. The call must notice that to return.
    main->set("self", main);
    defaults->set("self", defaults);
    t::insertDefaultKeys(main, defaults);
    EXPECT_EQ(main->number("z"), 3);
    EXPECT_EQ(main->table("self"), main);
    main->set("self", Value());
    defaults->set("self", Value());
}

TEST(Copy, IsDeepSharesKeysAndDropsBehaviour) {
    auto key = mv::table();
    auto nested = mv::list({1, 2});
    // The third entry uses a table as its key, to show that values are copied deeply while keys
    // are not.
    auto source = mv::record({{"n", nested}, {"s", "x"}, {key, true}});
    source->setBehaviour(std::make_shared<mv::TableBehaviour>());
    auto c = t::copy(source);
    EXPECT_NE(c, source);
    EXPECT_EQ(c->behaviour(), nullptr);
    ASSERT_TRUE(c->get("n").isTable());
    EXPECT_NE(c->table("n"), nested);
    EXPECT_EQ(numbers(c->table("n")), (std::vector<double>{1, 2}));
    EXPECT_EQ(c->get(key), Value(true));  // the very key record
    // The change comes after the copy: position 1 of the original list becomes 99 and the copy
    // still reads 1.
    nested->set(1, 99);
    EXPECT_EQ(c->table("n")->number(1), 1);
}

TEST(Copy, CopiesCyclesAsCycles) {
    auto a = mv::table(), b = mv::table();
    // The links run a to b, b back to a, and a to itself. While b is being copied, the copy of a
    // must already be known, or the walk would never end.
    a->set("b", b);
    b->set("a", a);
    a->set("self", a);
    auto c = t::copy(a);
    auto cb = c->table("b");
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb, b);
    EXPECT_EQ(cb->table("a"), c);
    EXPECT_EQ(c->table("self"), c);
    // The copy's cycle is its own: break it so the test does not leak.
    c->set("b", Value());
    c->set("self", Value());
    // Cutting the two links that leave a is enough: b still points at a, but nothing in the tables
    // leads back to b.
    a->set("b", Value());
    a->set("self", Value());
}

TEST(Copy, ARecordReachedTwiceIsCopiedTwice) {
    // This sharing is no cycle: a record met again inside itself maps to the same copy, but one
    // met again beside itself gets a second copy.
    auto shared = mv::record({{"v", 1}});
    auto c = t::copy(mv::record({{"x", shared}, {"y", shared}}));
    EXPECT_NE(c->table("x"), c->table("y"));
    EXPECT_EQ(c->table("x")->number("v"), 1);
}

TEST(Merge, MergesRecordsAndPutsOthersByReference) {
    auto fresh = mv::record({{"k", 1}});
    // Key a is a record on both sides and is merged key by key, so x stays 1 and y turns from 2 to
    // 3. Key b is a number against a record, so it is replaced.
    auto into = mv::record({{"a", mv::record({{"x", 1}, {"y", 2}})}, {"b", 5}});
    auto from = mv::record({{"a", mv::record({{"y", 3}})}, {"b", fresh}, {"c", "new"}});
    EXPECT_EQ(t::merge(into, from), into);
    EXPECT_EQ(into->table("a")->number("x"), 1);
    EXPECT_EQ(into->table("a")->number("y"), 3);
    EXPECT_EQ(into->table("b"), fresh);
    EXPECT_EQ(into->string("c"), "new");
}

TEST(Compare, EveryKeyOfTheSecondInTheFirst) {
    auto t1 = mv::record({{"a", 1}, {"b", false}, {"n", mv::record({{"x", 1}, {"y", 2}})}});
    EXPECT_TRUE(t::compare(t1, mv::record({{"a", 1}})));
    EXPECT_TRUE(t::compare(t1, mv::record({{"b", false}, {"n", mv::record({{"y", 2}})}})));
    EXPECT_FALSE(t::compare(t1, mv::record({{"n", mv::record({{"z", 2}})}})));
    EXPECT_FALSE(t::compare(t1, mv::record({{"c", false}})));  // missing is not false
    // The check runs one way: with the arguments swapped, b and n have no match in the first
    // record.
    EXPECT_FALSE(t::compare(mv::record({{"a", 1}}), t1));
}

TEST(SearchAndInstances, FindByValue) {
    auto t1 = mv::record({{"x", 1}, {"y", 2}, {"z", 2}});
    // Both y and z hold 2, and the answer is the key that comes first in the record.
    EXPECT_EQ(t::search(t1, 2), Value("y"));
    EXPECT_TRUE(t::search(t1, 3).isNil());
    // The text "1" does not count as the number 1, so two of the four elements match.
    EXPECT_EQ(t::instances(mv::list({1, 2, 1, "1"}), 1), 2u);
}

TEST(Shuffle, KeepsTheElementsAndDrawsNothingForOne) {
    // Both generators start from the same seed and the shuffle gets just one of them, so equal
    // next numbers show that it drew nothing.
    platform::Random random(7), untouched(7);
    auto one = mv::list({"only"});
    t::shuffle(one, random);
    EXPECT_EQ(one->get(1), Value("only"));
    EXPECT_EQ(random.next(), untouched.next());  // no draw was made

    auto list = mv::list({1, 2, 3, 4, 5, 6, 7, 8});
    t::shuffle(list, random);
    auto sorted = numbers(list);
    // This rests on the seed and on the draws made before it. A change in how shuffle draws could
    // by chance leave the list in order and fail here.
    EXPECT_NE(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));  // seed 7 moves something
    std::sort(sorted.begin(), sorted.end());
    // Sorted again, the list must be the original one: no element lost and none doubled.
    EXPECT_EQ(sorted, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

    try {
        t::shuffle(nullptr, random);
        // FAIL() leaves the test when nothing was thrown, so the message is compared only for a
        // caught error.
        FAIL();
    } catch (const mv::Error& e) {
        EXPECT_STREQ(e.what(), "table.shuffle() expected a table, got nil");
    }
}

TEST(Shuffle, EveryOrderOfThreeIsReached) {
    platform::Random random(1);
    // The set keeps each order once, so its size counts the different orders seen; three elements
    // have 3 * 2 * 1 = 6.
    std::set<std::vector<double>> seen;
    for (int i = 0; i < 200; ++i) {
        auto list = mv::list({1, 2, 3});
        t::shuffle(list, random);
        seen.insert(numbers(list));
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(SortElem, DrawsAnElementAndNothingFromAnEmptyList) {
    platform::Random random(3);
    EXPECT_TRUE(t::sortElem(mv::table(), random).isNil());
    std::map<double, int> counts;
    for (int i = 0; i < 300; ++i)
        counts[t::sortElem(mv::list({10, 20, 30}), random).number()]++;
    // An element that was never drawn has no entry, and the loop below would pass over it, so the
    // number of entries is checked first.
    EXPECT_EQ(counts.size(), 3u);
    // An even share is 100 of the 300 draws; the bound of 60 leaves room for chance and still
    // catches a strong bias.
    for (const auto& [value, n] : counts)
        EXPECT_GT(n, 60) << value;
}

TEST(ListOperations, SwapConcatAndUnion) {
    auto l = mv::list({1, 2, 3});
    t::swap(l, 1, 3);
    EXPECT_EQ(numbers(l), (std::vector<double>{3, 2, 1}));

    auto a = mv::list({1, 2});
    t::concatArray(a, mv::list({3}));
    // Appending a list to itself needs its length taken beforehand, or the loop would chase its
    // own growing end. The three elements become six.
    t::concatArray(a, a);
    EXPECT_EQ(numbers(a), (std::vector<double>{1, 2, 3, 1, 2, 3}));

    auto x = mv::list({1}), y = mv::list({2});
    auto xy = t::concatArrayCopy(x, y);
    EXPECT_EQ(numbers(xy), (std::vector<double>{1, 2}));
    // The copying form leaves its first list at its old length.
    EXPECT_EQ(x->length(), 1u);

    // The 2 is already there, the first 3 is appended, the second 3 is then found, and 4 is
    // appended.
    auto u = mv::list({1, 2});
    t::unionArray(u, mv::list({2, 3, 3, 4}));  // membership follows the growing list
    EXPECT_EQ(numbers(u), (std::vector<double>{1, 2, 3, 4}));
}

TEST(Quicksort, SortsRangesAndWholeLists) {
    struct Case {
        std::vector<double> in;
        std::size_t left, right;  // 0: the whole list
        std::vector<double> out;
    };
    // Bounds are positions from 1 and both are included: the range 2 to 4 of 5, 4, 3, 2, 1 turns
    // 4, 3, 2 into 2, 3, 4 and leaves the ends alone.
    const Case cases[] = {
        {{}, 0, 0, {}},
        {{5}, 0, 0, {5}},
        {{3, 1, 2}, 0, 0, {1, 2, 3}},
        {{5, 4, 3, 2, 1}, 2, 4, {5, 2, 3, 4, 1}},
        {{2, 2, 1, 1, 3, 3}, 0, 0, {1, 1, 2, 2, 3, 3}},
        {{9, 8}, 2, 2, {9, 8}},  // a one-element range does nothing
    };
    for (const auto& c : cases) {
        auto list = mv::table();
        for (double d : c.in)
            list->append(d);
        if (c.left == 0) {
            t::quicksort(list);
        } else {
            t::quicksort(list, c.left, c.right);
        }
        EXPECT_EQ(numbers(list), c.out);
    }
}

TEST(Quicksort, CustomOrderAndBadComparisons) {
    auto list = mv::list({"b", "c", "a"});
    // The function answers whether its first argument goes before the second, so "greater than"
    // sorts downwards: c, b, a.
    t::quicksort(list, [](const Value& a, const Value& b) { return a.string() > b.string(); });
    EXPECT_EQ(list->get(1), Value("c"));
    EXPECT_EQ(list->get(3), Value("a"));
    // The default order cannot compare a number with a text and throws.
    EXPECT_THROW(t::quicksort(mv::list({1, "x"})), mv::Error);

    // A long sorted list does not recurse once per element.
    auto big = mv::table();
    for (int i = 0; i < 20000; ++i)
        big->append(i);
    t::quicksort(big);
    EXPECT_EQ(big->get(20000).number(), 19999);
}

TEST(Partition, ReturnsThePivotsFinalPosition) {
    auto list = mv::list({7, 1, 9, 3, 5});
    // The value 5 sits at position 5. Two values, 1 and 3, are smaller, so it must end at position
    // 3 with 7 and 9 behind it.
    const std::size_t p = t::partition(list, 1, 5, 5, t::lessThan);  // pivot 5
    EXPECT_EQ(p, 3u);
    EXPECT_EQ(list->get(3).number(), 5);
    // The order within each side is left open, so each element is compared with the pivot alone.
    for (std::size_t i = 1; i < p; ++i)
        EXPECT_LT(list->get(static_cast<double>(i)).number(), 5);
    for (std::size_t i = p + 1; i <= 5; ++i)
        EXPECT_GT(list->get(static_cast<double>(i)).number(), 5);
}

TEST(WeakTable, ValuesVanishWithTheirObjects) {
    auto weak = t::newWeakTable();
    auto alive = mv::record({{"n", 1}});
    {
        // This is the last strong pointer to the table; when the block ends the object dies,
        // because the weak table does not keep it.
        auto dying = mv::table();
        weak->set("dying", dying);
        weak->set("alive", alive);
        weak->set("text", "plain values never die");
        EXPECT_EQ(weak->get("dying"), Value(dying));
        EXPECT_EQ(weak->size(), 3u);
    }
    EXPECT_TRUE(weak->get("dying").isNil());
    EXPECT_EQ(weak->get("alive"), Value(alive));
    EXPECT_EQ(weak->get("text"), Value("plain values never die"));
    EXPECT_EQ(weak->size(), 2u);
    std::vector<Value> keys;
    // The walk passes over the dead entry and keeps the order in which the others were set.
    weak->forEach([&](const Value& k, const Value&) { keys.push_back(k); });
    EXPECT_EQ(keys, (std::vector<Value>{"alive", "text"}));
    weak->set("alive", Value());
    EXPECT_FALSE(weak->has("alive"));
}

TEST(WeakDictionary, KeysVanishWithTheirObjectsAndAreNotConfusedWithNewOnes) {
    auto weak = t::newWeakDictionary();
    auto kept = mv::table();
    weak->set(kept, "kept");
    Value f = [](mv::Args) { return 1; };
    weak->set(f, "function");
    {
        // The memory of this table may be used again for one of the tables made below, so a match
        // by address alone could return the dead entry.
        auto gone = mv::table();
        weak->set(gone, "gone");
        EXPECT_EQ(weak->size(), 3u);
    }
    EXPECT_EQ(weak->size(), 2u);
    EXPECT_EQ(weak->get(kept), Value("kept"));
    EXPECT_EQ(weak->get(f), Value("function"));
    // New records are not the dead key.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(weak->get(mv::table()).isNil());
    // Setting a living key again replaces its value and adds no entry.
    weak->set(kept, "changed");
    EXPECT_EQ(weak->get(kept), Value("changed"));
    EXPECT_EQ(weak->size(), 2u);
}

TEST(WeakDictionary, HoldsItsValuesStrongly) {
    auto weak = t::newWeakDictionary();
    auto key = mv::table();
    // Watches the value without owning it, so the test can tell whether the dictionary alone keeps
    // it alive.
    std::weak_ptr<Table> value;
    {
        auto v = mv::table();
        value = v;
        weak->set(key, v);
    }
    EXPECT_FALSE(value.expired());
    // Once the key's last owner is gone, the entry no longer counts.
    key.reset();
    EXPECT_EQ(weak->size(), 0u);
}

TEST(TypedOptions, MissingAndMistypedFieldsKeepTheirDefaults) {
    struct Options {
        double speed = 1.5;
        int count = 3;
        bool loop = true;
        std::string label = "none";
        TablePtr extra;
    } o;
    auto extra = mv::table();
    // Speed is absent and label is a number where a text is wanted; both fields keep what they
    // held before the call.
    auto from = mv::record({{"count", 9}, {"loop", false}, {"label", 5}, {"extra", extra}});
    t::option(from, "speed", o.speed);
    t::option(from, "count", o.count);
    t::option(from, "loop", o.loop);
    t::option(from, "label", o.label);
    t::option(from, "extra", o.extra);
    EXPECT_EQ(o.speed, 1.5);
    EXPECT_EQ(o.count, 9);
    EXPECT_FALSE(o.loop);  // false counts as present
    EXPECT_EQ(o.label, "none");
    EXPECT_EQ(o.extra, extra);  // shared, not copied
    t::option(TablePtr(), "speed", o.speed);
    EXPECT_EQ(o.speed, 1.5);

    // An integer field takes only whole numbers it can hold.
    for (const Value& v : {Value(2.5), Value(1e300), Value(-1), Value(std::nan(""))}) {
        // The byte holds 0 to 255: 2.5 is not whole, 1e300 and -1 are out of range, and NaN is no
        // number at all. The field starts afresh for each value.
        unsigned char small = 7;
        t::option(mv::record({{"n", v}}), "n", small);
        EXPECT_EQ(small, 7) << v.toString();
    }
    unsigned char small = 7;
    // The largest value the type can hold is still accepted.
    t::option(mv::record({{"n", 255}}), "n", small);
    EXPECT_EQ(small, 255);
}
