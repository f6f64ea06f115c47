/*
 * Checks the dynamic Value and Table types and the JSON reader and writer built on them. Values
 * hold nil, truth values, numbers, text, tables, functions or objects. Tables combine a list part
 * counted from 1 with named fields that keep their order, and storing nil removes an entry. The
 * JSON tests go from tables to text and back, and check that bad, too deep or too large input is
 * refused with a message instead of an exception.
 */
#include "platform/core/Value.h"

#include "platform/core/Json.h"

#include <gtest/gtest.h>

using mv::Table;
using mv::Value;

TEST(Value, KindsAndTruth) {
    EXPECT_FALSE(Value().truthy());
    EXPECT_FALSE(Value(false).truthy());
    EXPECT_TRUE(Value(0).truthy());  // zero and the empty text are true
    EXPECT_TRUE(Value("").truthy());
    EXPECT_EQ(Value(3).toString(), "3");
    EXPECT_EQ(Value(2.5).toString(), "2.5");
    EXPECT_EQ(Value(true).toString(), "true");
    EXPECT_EQ(Value().toString(), "nil");
    // Asking text such as "x" for its number throws and does not quietly answer 0.
    EXPECT_THROW(Value("x").number(), mv::Error);
}

TEST(Value, TablesFunctionsAndObjectsCompareByIdentity) {
    auto a = mv::table(), b = mv::table();
    EXPECT_EQ(Value(a), Value(a));
    EXPECT_FALSE(Value(a) == Value(b));
    EXPECT_EQ(Value("abc"), Value(std::string("abc")));
    // A copied function value is still the same function, while two lambdas written alike are two
    // functions. Text, in contrast, compares by its contents.
    Value f = [](mv::Args) { return 1; };
    Value g = f;
    EXPECT_EQ(f, g);
    EXPECT_FALSE(f == Value([](mv::Args) { return 1; }));
    EXPECT_EQ(f().number(), 1);
}

TEST(Table, LengthEndsAtTheFirstMissingIndex) {
    auto t = mv::list({10, 20, 30, 40});
    EXPECT_EQ(t->length(), 4u);
    t->set(2, Value());  // a hole
    EXPECT_EQ(t->length(), 1u);
    EXPECT_EQ(t->get(3).number(), 30);  // still there, outside the list part
    t->set(2, 21);                      // filling the hole joins the rest again
    EXPECT_EQ(t->length(), 4u);
    EXPECT_EQ(t->get(4).number(), 40);

    auto sparse = mv::table();
    // Entries 3 and 2 come in before entry 1, so there is no list yet and the length is 0. Setting
    // 1 closes the gap and all three count at once.
    sparse->set(3, "c");
    sparse->set(2, "b");
    EXPECT_EQ(sparse->length(), 0u);
    sparse->set(1, "a");
    EXPECT_EQ(sparse->length(), 3u);
    // The keys 1 and 1.0 are the same key.
    EXPECT_EQ(sparse->get(1.0).string(), "a");
}

TEST(Table, InsertAndRemoveShift) {
    auto t = mv::list({1, 2, 3});
    // The position comes first, then the value: {1, 2, 3} becomes {0, 1, 2, 3}, and append makes
    // it {0, 1, 2, 3, 4}. Removing position 2 answers 1 and closes the gap, so position 2 then
    // holds 2. Removing a position past the end answers nil.
    t->insert(1, 0);
    t->append(4);
    EXPECT_EQ(t->length(), 5u);
    EXPECT_EQ(t->remove(2).number(), 1);
    EXPECT_EQ(t->get(2).number(), 2);
    EXPECT_TRUE(t->remove(9).isNil());
}

TEST(Table, IteratesListThenFieldsInInsertionOrder) {
    auto t = mv::table();
    t->set("z", 1);
    t->set(1, "one");
    t->set("a", 2);
    t->set("m", 3);
    t->set("a", Value());  // removed
    std::string seen;
    t->forEach([&](const Value& k, const Value&) { seen += k.toString() + ","; });
    // The list entry comes first although z was set before it, and the removed field a leaves no
    // trace.
    EXPECT_EQ(seen, "1,z,m,");
    // next() walks the same order, and survives removing the current field.
    Value k, v;
    std::string walked;
    // The key is both input and output: the walk starts from nil and each call moves k to the next
    // key. After z is removed, the next call still has to find its place from that key and go on
    // to m.
    while (t->next(k, k, v)) {
        walked += k.toString() + ",";
        if (k == Value("z")) t->set("z", Value());
    }
    EXPECT_EQ(walked, "1,z,m,");
}

TEST(Table, ManyRemovalsKeepOrderAndCount) {
    auto t = mv::table();
    for (int i = 0; i < 100; ++i)
        t->set(std::string("k").append(std::to_string(i)), i);
    for (int i = 0; i < 100; i += 2)
        t->set(std::string("k").append(std::to_string(i)), Value());
    EXPECT_EQ(t->count(), 50u);
    // The fifty odd keys are left, and this one makes 51. The order of the others must survive, so
    // k1 is now first, and k99 must still be found by name.
    t->set("new", 1);  // triggers compaction
    auto keys = t->keys();
    ASSERT_EQ(keys.size(), 51u);
    EXPECT_EQ(keys.front().string(), "k1");
    EXPECT_EQ(keys.back().string(), "new");
    EXPECT_EQ(t->get("k99").number(), 99);
}

TEST(Table, BehaviourHookSeesMissingReadsAndWrites) {
    struct Defaults : mv::TableBehaviour {
        int writes = 0;
        // Asked only when the table has no such key. The answer goes to the reader and is not
        // stored.
        Value missing(const Table&, const Value& key) const override {
            return key == Value("colour") ? Value("red") : Value();
        }
        // Answering true tells the table that the write has been dealt with, so it stores nothing.
        bool write(Table&, const Value&, const Value&) override {
            ++writes;
            return true;  // read-only
        }
    };
    auto t = mv::table();
    auto hook = std::make_shared<Defaults>();
    t->setBehaviour(hook);
    EXPECT_EQ(t->get("colour").string(), "red");
    t->set("colour", "blue");
    EXPECT_EQ(hook->writes, 1);
    EXPECT_EQ(t->get("colour").string(), "red");
    // rawget goes past the hook and shows that neither the default nor the refused write ended up
    // in the table.
    EXPECT_TRUE(t->rawget("colour").isNil());
}

TEST(Json, RoundTrip) {
    auto doc = mv::record({{"name", "zavru"},
                           {"level", 3},
                           {"ratio", 0.25},
                           {"on", true},
                           {"list", mv::list({1, "two", mv::record({{"x", 1}})})},
                           {"empty", mv::table()}});
    const std::string text = mv::json::encode(doc);
    auto back = mv::json::decode(text);
    ASSERT_TRUE(back);
    const auto& t = back->table();
    EXPECT_EQ(t->string("name"), "zavru");
    EXPECT_EQ(t->number("level"), 3);
    EXPECT_EQ(t->number("ratio"), 0.25);
    EXPECT_TRUE(t->boolean("on"));
    ASSERT_EQ(t->table("list")->length(), 3u);
    EXPECT_EQ(t->table("list")->get(2).string(), "two");
    EXPECT_EQ(t->table("list")->table(3)->number("x"), 1);
    // Encoding the decoded table again compares the whole document at once, including parts not
    // checked one by one above, such as the empty table.
    EXPECT_EQ(mv::json::encode(*back), text);                // same order, same text
    EXPECT_NE(text.find("\"level\":3"), std::string::npos);  // whole numbers stay whole
}

TEST(Json, RejectsWhatIsNotJson) {
    EXPECT_FALSE(mv::json::decode("{\"a\":"));
    // A bare null is legal JSON but is refused as a document.
    EXPECT_FALSE(mv::json::decode("null"));
    EXPECT_FALSE(mv::json::decode(""));
    // Writing fails differently from reading: a function has no JSON form and a table that
    // contains itself has no end, so encode throws, while decode answers with nothing.
    EXPECT_THROW(mv::json::encode(Value([](mv::Args) {})), mv::Error);
    auto cycle = mv::table();
    cycle->set("self", cycle);
    EXPECT_THROW(mv::json::encode(cycle), mv::Error);
    cycle->set("self", Value());  // tables are counted references: a cycle must be broken by hand
}

TEST(Json, NestingDeeperThanAnyDocumentWeWriteIsRefusedNotACrash) {
    // A hostile reply or a damaged file: the decoder must not recurse once per level.
    const std::size_t depth = 100000;
    std::string error;
    EXPECT_FALSE(mv::json::decode(std::string(depth, '[') + std::string(depth, ']'), &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    // What encode writes at its deepest still reads back.
    std::string text = "1";
    for (int i = 0; i < 255; ++i)
        text = "[" + text + "]";
    const auto back = mv::json::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(mv::json::encode(*back), text);
}

// The s suffix keeps the NUL bytes. Built from plain literals, the strings would end at the first
// NUL, and "[]" followed by junk would be tested as a valid "[]".
TEST(Json, OnlyTheWholeTextCounts) {
    using namespace std::string_literals;
    // Whatever follows the value but white space makes the text invalid, a NUL byte first of all:
    // a reader that stopped there would take the part before it for the whole document.
    for (const std::string& text : {"{\"kCreditSoftCurrency\": 5000}\0junk"s, "[]\0[[["s, "{}\0"s,
                                    "{\"a\": \"x\0y\"}"s, "{} {}"s, "[1] junk"s, "\0{}"s}) {
        std::string error;
        EXPECT_FALSE(mv::json::decode(text, &error)) << text;
        EXPECT_NE(error.find("not JSON"), std::string::npos) << error;
    }
    const auto spaced = mv::json::decode(" \t\r\n{\"a\": 1} \t\r\n");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->table()->number("a"), 1);
}

TEST(Json, ObjectsAreReadInKeyOrderAndOfAKeyGivenTwiceTheLastCounts) {
    const auto doc = mv::json::decode(R"({"b": 1, "a": {"z": true, "y": null}, "b": 3})");
    ASSERT_TRUE(doc);
    // The last b wins with 3 and is written after a, although the text begins with b. The field y
    // is gone because a null becomes nil, and a nil field does not exist.
    EXPECT_EQ(mv::json::encode(*doc), R"({"a":{"z":true},"b":3})");
}

TEST(Json, DepthAndSizeAreCheckedWhileReadingNotAfter) {
    // Counts what the reader is handed: a text is refused at the level that is too deep, before
    // anything deeper is read.
    struct Counting final : mv::json::Reader {
        // Each callback answers true, which lets the reading go on. Whatever stops it is thus the
        // reader's own check, and this count tells how far it got.
        int arrays = 0;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number(double) override { return true; }
        bool string(std::string&&) override { return true; }
        bool startObject() override { return true; }
        bool key(std::string&&) override { return true; }
        bool endObject() override { return true; }
        bool startArray() override {
            ++arrays;
            return true;
        }
        bool endArray() override { return true; }
    };
    const std::string deep(100000, '[');
    Counting bounded;
    std::string error;
    EXPECT_FALSE(mv::json::read(deep, bounded, &error));
    // The text opens 100000 arrays, but the reader hears of only kMaxDepth of them: the level
    // after that is refused before it is reported.
    EXPECT_EQ(bounded.arrays, mv::json::kMaxDepth);
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    // A reader that keeps nothing nested may read any depth.
    Counting unbounded;
    // A maxDepth of 0 switches the limit off. All 100000 arrays are reported, and the read fails
    // only because the text ends with them open.
    EXPECT_FALSE(mv::json::read(deep, unbounded, &error, {.maxDepth = 0}));  // never closed
    EXPECT_EQ(unbounded.arrays, 100000);

    // The text is exactly 7 bytes long, so the limit itself is still allowed. One space more makes
    // 8 and is refused, although white space after the value would otherwise be fine.
    EXPECT_TRUE(mv::json::decode("[1,2,3]", nullptr, {.maxBytes = 7}));
    EXPECT_FALSE(mv::json::decode("[1,2,3] ", &error, {.maxBytes = 7}));
    EXPECT_NE(error.find("larger than 7 bytes"), std::string::npos) << error;
}

TEST(Json, MixedTablesBecomeObjects) {
    auto t = mv::list({"a"});
    t->set("b", 2);
    // A JSON array has no room for the named field b, so the whole table becomes an object and the
    // list position 1 turns into the key "1".
    EXPECT_EQ(mv::json::encode(t), R"({"1":"a","b":2})");
}
