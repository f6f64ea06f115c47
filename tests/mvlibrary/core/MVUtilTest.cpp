/*
 * Checks the general utilities both as C++ functions and as the globals an engine has once
 * mvlibrary.MVUtil is required, so a test creates an engine and requires the module before it
 * looks up such a global. Printed layouts are compared character by character, with text()
 * supplying each table's own name. Failures are followed through the engine's unhandledError event
 * and through captured prints. The file tests run in a folder that is made before and removed
 * after each of them.
 */
#include "mvlibrary/core/MVUtil.h"

#include "mvlibrary/core/MVTableProxy.h"
#include "platform/app/Engine.h"
#include "platform/core/Events.h"
#include "platform/display/DisplayFactory.h"
#include "platform/time/Clock.h"
#include "support/Printed.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tuple>

namespace u = mvlibrary::util;
using mv::TablePtr;
using mv::Value;

namespace {
// Expected layouts take a table's own text from here, so they check the layout around it and not
// how a table is named.
std::string text(const Value& v) {
    return u::injectiveToString(v);
}
}  // namespace

TEST(InjectiveToString, TextsAreQuotedOthersConverted) {
    auto t = mv::table();
    struct Case {
        Value v;
        std::string expected;
    };
    // The quotes tell the text "5" from the number 5 and the text "nil" from a real nil; an empty
    // text is still visible as two quotes.
    const Case cases[] = {
        {"nil", "\"nil\""}, {Value(), "nil"}, {"5", "\"5\""}, {5, "5"},
        {2.5, "2.5"},       {true, "true"},   {"", "\"\""},   {t, Value(t).toString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u::injectiveToString(c.v), c.expected);
}

TEST(PrintTable, LayoutOfNestedRecordsAndLists) {
    auto inner = mv::record({{"c", true}});
    auto t = mv::record({{"a", 1}, {"b", "x"}, {"n", inner}});
    // This entry is set last but printed first: numbered entries come before the named keys, which
    // follow in the order they were set.
    t->set(1, "first");
    const std::string T = text(t), N = text(inner);
    const auto messages = u::printTableMessages(t);
    ASSERT_EQ(messages.size(), 1u);
    // Each level adds four spaces. Entries end in a comma, also after a nested table's closing
    // brace, while the outermost brace has none.
    EXPECT_EQ(messages[0], "printTable call :\n"
                           "    " +
                               T +
                               " {\n"
                               "        [1] = \"first\",\n"
                               "        [\"a\"] = 1,\n"
                               "        [\"b\"] = \"x\",\n"
                               "        [\"n\"] = " +
                               N +
                               " {\n"
                               "            [\"c\"] = true,\n"
                               "        },\n"
                               "    }");
    // A value that is no table is printed on one line without braces, and nil is accepted too.
    EXPECT_EQ(u::printTableMessages("hi")[0], "printTable call :\n    \"hi\"");
    EXPECT_EQ(u::printTableMessages(Value())[0], "printTable call :\n    nil");
}

TEST(PrintTable, RecordsMetTwiceSkipsAndDepth) {
    // Reached through x and y: the first place lists its content, the second prints a star and its
    // name. Contents are thus listed once even where there is no cycle.
    auto shared = mv::record({{"v", 1}});
    auto skipped = mv::record({{"hidden", 1}});
    auto t = mv::table();
    // The table holds itself, so without the mark for tables already met the printing would never
    // end.
    t->set("self", t);
    for (const auto& [k, v] :
         {std::pair<Value, Value>{"x", shared}, {"y", shared}, {"k", skipped}, {"s", skipped}}) {
        t->set(k, v);
    }
    const std::string T = text(t), S = text(shared), K = text(skipped);
    u::PrintTableOptions o;
    // A skipped key hides its value completely, even the name of the table.
    o.skipKeys = mv::record({{"k", true}});
    o.skipValues = mv::table();
    // A skipped value still shows its name, followed by "(skipped)" in the braces. Keys k and s
    // hold the same record, so the two kinds of skipping can be compared.
    o.skipValues->set(skipped, true);
    o.indentSize = 2;
    EXPECT_EQ(u::printTableMessages(t, o)[0], "printTable call :\n"
                                              "  " +
                                                  T +
                                                  " {\n"
                                                  "    [\"self\"] = " +
                                                  T +
                                                  " {\n"
                                                  "      *" +
                                                  T +
                                                  "\n"
                                                  "    },\n"
                                                  "    [\"x\"] = " +
                                                  S +
                                                  " {\n"
                                                  "      [\"v\"] = 1,\n"
                                                  "    },\n"
                                                  "    [\"y\"] = " +
                                                  S +
                                                  " {\n"
                                                  "      *" +
                                                  S +
                                                  "\n"
                                                  "    },\n"
                                                  "    [\"k\"] = (skipped),\n"
                                                  "    [\"s\"] = " +
                                                  K +
                                                  " { (skipped) },\n"
                                                  "  }");
    // Cuts the link to itself so that the table can be freed.
    t->set("self", Value());

    u::PrintTableOptions shallow;
    // With a depth of 1 the outer table's entries are listed, but a table found among them shows
    // the limit notice in place of its content.
    shallow.maxDepth = 1;
    // One tab takes the place of the spaces of a single level, so the third level starts with
    // three tabs.
    shallow.customIndent = "\t";
    auto deep = mv::record({{"n", mv::record({{"m", 1}})}});
    EXPECT_EQ(u::printTableMessages(deep, shallow)[0], "printTable call :\n"
                                                       "\t" +
                                                           text(deep) +
                                                           " {\n"
                                                           "\t\t[\"n\"] = " +
                                                           text(deep->get("n")) +
                                                           " {\n"
                                                           "\t\t\t(max depth limit reached)\n"
                                                           "\t\t},\n"
                                                           "\t}");
}

TEST(PrintTable, OptionsFromARecordAndChildren) {
    // The field numChildren says how many numbered entries are children. It is itself a named
    // entry, as is name, and both are missing from the output below.
    auto group = mv::record({{"numChildren", 2}, {"name", "g"}});
    group->set(1, "c1");
    group->set(2, "c2");
    auto options = mv::record({{"printChildren", true}, {"dontPrintNonChildren", true}, {"indentSize", 1}});
    // Reads the fields from a record with the same names, the form in which options arrive from a
    // script.
    const auto o = u::PrintTableOptions::from(options);
    EXPECT_EQ(u::printTableMessages(group, o)[0], "printTable call :\n"
                                                  " " +
                                                      text(group) +
                                                      " {\n"
                                                      "  [1] = \"c1\",\n"
                                                      "  [2] = \"c2\",\n"
                                                      " }");
}

TEST(PrintTable, TheChildrenOfADisplayGroupAreItsNumberedEntries) {
    platform::Engine engine;
    // The tree is outer, then inner, then the rectangle, so the output nests two levels deep.
    auto outer = engine.display().newGroup();
    auto inner = engine.display().newGroup(outer.get());
    auto rect = engine.display().newRect(0, 0, 4, 4, inner.get());
    const mv::Value o(outer), i(inner), r(rect);
    u::PrintTableOptions options;
    options.printChildren = true;
    options.indentSize = 1;
    // The rectangle has no children and is printed as a plain value with a comma, without braces.
    EXPECT_EQ(u::printTableMessages(o, options)[0], "printTable call :\n " + text(o) + " {\n  [1] = " +
                                                        text(i) + " {\n   [1] = " + text(r) + ",\n  },\n }");
    options.printChildren = false;
    EXPECT_EQ(u::printTableMessages(o, options)[0], "printTable call :\n " + text(o))
        << "a value like any other";
}

TEST(PrintTable, NegativeIndentIsNoIndent) {
    u::PrintTableOptions o;
    // A negative size counts as zero: the line breaks stay and the leading spaces go.
    o.indentSize = -3;
    auto t = mv::list({1});
    EXPECT_EQ(u::printTableMessages(t, o)[0], "printTable call :\n" + text(t) + " {\n[1] = 1,\n}");
}

TEST(PrintTable, ProxiesAreListedThroughTheirOwnWalk) {
    auto source = mv::record({{"a", 1}});
    // The view prints under its own name, while the entry a = 1 that it lists comes from the
    // source.
    auto view = mvlibrary::proxy::newReadOnly(source);
    EXPECT_EQ(u::printTableMessages(view)[0],
              "printTable call :\n    " + text(view) + " {\n        [\"a\"] = 1,\n    }");
}

TEST(PrintTable, LongOutputIsSplitIntoMessagesOf7000Lines) {
    // The 7000 entries and the opening and closing brace lines make 7002. The first message takes
    // the opening line and 6999 entries, which leaves the last entry and the closing brace for the
    // second.
    auto t = mv::table();
    for (int i = 1; i <= 7000; ++i)
        t->append(i);  // 7002 lines
    const auto messages = u::printTableMessages(t);
    ASSERT_EQ(messages.size(), 2u);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(messages[1].rfind("printTable call (cont.) :\n", 0), 0u);
    EXPECT_EQ(messages[1], "printTable call (cont.) :\n        [7000] = 7000,\n    }");
    auto small = mv::list({1});
    platform::Engine engine;
    // Capturing has to begin before the call; each message must then arrive as one print of its
    // own.
    const Printed printed = capturePrints(engine);
    u::printTable(engine, small);
    EXPECT_EQ(*printed, u::printTableMessages(small));
}

TEST(Bind, KeepsNilPositionsOnBothSides) {
    // Filled anew on each call with exactly the arguments that reached the function.
    std::vector<Value> received;
    Value f = [&](mv::Args a) -> Value {
        received.assign(a.begin(), a.end());
        return "result";
    };
    // The bound nil keeps its place, so a later 3 arrives as the third argument and not the
    // second.
    Value bound = u::bind(f, {1, Value()});
    EXPECT_EQ(bound(3), Value("result"));
    EXPECT_EQ(received, (std::vector<Value>{1, Value(), 3}));
    // Two bound values and two nils from the caller make four: nils at the end count as arguments
    // as well.
    bound(Value(), Value());
    EXPECT_EQ(received.size(), 4u);

    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    // The global takes the function first and the values to bind after it, and a leading nil is
    // kept there too.
    Value viaGlobal = engine.globals().get("bind")(f, Value(), 2);
    viaGlobal(Value());
    EXPECT_EQ(received, (std::vector<Value>{Value(), 2, Value()}));
}

TEST(SafeCall, ErrorsBecomeOneUnhandledErrorEvent) {
    platform::Engine engine;
    std::vector<TablePtr> events;
    // The listener gets the event record as its first argument; keeping the records lets the test
    // count events and read their fields.
    engine.runtime().addEventListener("unhandledError",
                                      Value([&](mv::Args a) { events.push_back(a[0].table()); }));

    // The result comes wrapped in an optional, which is empty when the function threw.
    auto failed = u::safeCall(engine, []() -> int { throw mv::Error("boom"); });
    EXPECT_FALSE(failed.has_value());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->string("name"), "unhandledError");
    EXPECT_EQ(events[0]->string("errorMessage"), "boom");
    // The trace opens with the message on a line of its own.
    EXPECT_EQ(events[0]->string("stackTrace").rfind("boom\n", 0), 0u);

    // Arguments after the function are passed on to it, and the result may be of another type,
    // here a pair.
    auto both = u::safeCall(
        engine,
        [](int a) {
            return std::pair{a, a * 2};
        },
        21);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(*both, (std::pair{21, 42}));
    // A function without a result still reports success, as a value that converts to true.
    EXPECT_TRUE(u::safeCall(engine, [] {}));
    // Calls that succeed send no event, so the count is still the one from the first failure.
    EXPECT_EQ(events.size(), 1u);

    // Function values, through the global.
    engine.require("mvlibrary.MVUtil");
    Value safe = engine.globals().get("safeCall");
    Value adder = [](mv::Args a) -> Value { return a[0].number() + a[1].number(); };
    EXPECT_EQ(safe(adder, 2, 3), Value(5));
    // A standard exception is handled like the library's own: the caller gets nil and its message
    // goes into the event.
    Value thrower = [](mv::Args) -> Value { throw std::runtime_error("bad"); };
    EXPECT_TRUE(safe(thrower).isNil());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->string("errorMessage"), "bad");
}

TEST(SafeCall, AFailingErrorListenerDoesNotEscape) {
    platform::Engine engine;
    const Printed printed = capturePrints(engine);
    // The listener fails while the first error is being reported. Sending this second error
    // through the same event would call the failing listener again, so it is printed instead.
    engine.runtime().addEventListener("unhandledError", Value([](mv::Args) { throw mv::Error("listener"); }));
    EXPECT_FALSE(u::safeCall(engine, []() -> int { throw mv::Error("first"); }).has_value());
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_NE(printed->at(0).find("listener"), std::string::npos);
}

TEST(KeyEnumeration, ReleaseNumbersAndDebugNames) {
    // Without debug the names are ignored and keys are numbered from 1.
    u::KeyEnumeration release(false);
    EXPECT_EQ(release.newKey("a"), Value(1));
    EXPECT_EQ(release.newKey("b"), Value(2));
    // Groups have a count of their own, and the keys in a group start again from 1. Ungrouped keys
    // are not affected: c gets 3, right after b.
    const Value group = release.newKeyGroup();
    EXPECT_EQ(group, Value(1));
    EXPECT_EQ(release.newKey("x", group), Value(1));
    EXPECT_EQ(release.newKey("y", group), Value(2));
    EXPECT_EQ(release.newKeyGroup("ignored"), Value(2));
    EXPECT_EQ(release.newKey("c"), Value(3));

    u::KeyEnumeration debug(true);
    // With debug the name itself is the key, and the group argument makes no difference.
    EXPECT_EQ(debug.newKey("kStateAlive", 4), Value("kStateAlive"));
    EXPECT_EQ(debug.newKeyGroup("states"), Value("states"));
    // A debug group without a name has nothing to be called by, so it is nil.
    EXPECT_TRUE(debug.newKeyGroup().isNil());
}

TEST(KeyEnumeration, TheModuleChoosesByTheDebugFlagAtItsLoad) {
    for (bool debugFlag : {true, false}) {
        platform::Engine engine;
        // The flag must be in place before the module is required, as it is read during the load.
        engine.globals().set("configMV", mv::record({{"debug", debugFlag}}));
        engine.require("mvlibrary.MVUtil");
        engine.globals().set("configMV", mv::record({{"debug", !debugFlag}}));  // too late to matter
        const Value key = engine.globals().get("newKey")("kName");
        EXPECT_EQ(key, debugFlag ? Value("kName") : Value(1));
    }
}

TEST(Random, SeededFromTheLowestDigitsOfTheTime) {
    platform::Engine engine;
    engine.wallClock().pin(1234567.891);  // 1234567891 ms: reversed 1987654321, first six 198765
    u::seedRandom(engine);
    platform::Random expected(198765);
    // Seeding throws away the first five draws, so the engine's next number is the sixth of a
    // generator started with 198765.
    for (int i = 0; i < 5; ++i)
        expected.next();
    EXPECT_EQ(engine.random().next(), expected.next());
}

// Gives each test an empty folder named after it, so tests cannot see each other's files, and
// removes the folder at the end.
class Files : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(ZAVRU_BINARY_DIR) / "tmp" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted earlier run may have left; without this an old file could
        // change the result of a copy.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
    // the statement, so the content is in the file when the call returns.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    // A missing file reads as an empty string, just like an empty one, so tests that care about
    // the difference ask doesFileExist.
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::filesystem::path dir;
};

TEST_F(Files, CopyFileResults) {
    platform::Engine engine;
    const Printed printed = capturePrints(engine);
    // The length is given because a string built from the bare literal would stop at the zero
    // byte: 5 letters, the zero and 8 more make 14.
    write("src", std::string("bytes\0and more", 14));
    write("old", "old content");
    write("empty", "");
    EXPECT_TRUE(u::doesFileExist(dir / "src"));
    EXPECT_FALSE(u::doesFileExist(dir / "missing"));
    EXPECT_FALSE(u::doesFileExist(dir));  // a folder is no file

    // A missing source is reported even when overwriting is allowed, and no destination file is
    // created.
    EXPECT_EQ(u::copyFile(engine, dir / "missing", dir / "x", true), u::CopyResult::SourceMissing);
    EXPECT_FALSE(u::doesFileExist(dir / "x"));
    // Without permission to overwrite, an existing destination stays as it is and the result says
    // so.
    EXPECT_EQ(u::copyFile(engine, dir / "src", dir / "old", false), u::CopyResult::DestinationKept);
    EXPECT_EQ(read("old"), "old content");
    EXPECT_EQ(u::copyFile(engine, dir / "src", dir / "old", true), u::CopyResult::Copied);
    EXPECT_EQ(read("old"), std::string("bytes\0and more", 14));
    // Copying nothing still has to create the file, which an approach that writes only when there
    // is data would miss.
    EXPECT_EQ(u::copyFile(engine, dir / "empty", dir / "e2", false), u::CopyResult::Copied);
    EXPECT_TRUE(u::doesFileExist(dir / "e2"));
    // Onto itself: the content survives.
    EXPECT_EQ(u::copyFile(engine, dir / "src", dir / "src", true), u::CopyResult::Copied);
    EXPECT_EQ(read("src").size(), 14u);

    // None of the results so far printed anything, not even the missing source; the message below
    // comes from the failed copy alone.
    EXPECT_TRUE(printed->empty());
    // The folder "no" does not exist, so the destination cannot be opened.
    EXPECT_EQ(u::copyFile(engine, dir / "src", dir / "no" / "folder", true), u::CopyResult::Failed);
    EXPECT_EQ(*printed, std::vector<std::string>{"writeFileName open error!"});

    // Scripts see the four results as nil, 1, false and 2, so a missing source and a failed write
    // can be told apart although both count as false in a condition.
    EXPECT_TRUE(u::copyResultValue(u::CopyResult::SourceMissing).isNil());
    EXPECT_EQ(u::copyResultValue(u::CopyResult::DestinationKept), Value(1));
    EXPECT_EQ(u::copyResultValue(u::CopyResult::Failed), Value(false));
    EXPECT_EQ(u::copyResultValue(u::CopyResult::Copied), Value(2));
}

TEST_F(Files, GlobalsTakeANameAndAFolder) {
    write("a", "A");
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    const Value folder = dir.string();
    EXPECT_EQ(engine.globals().get("doesFileExist")("a", folder), Value(true));
    // The same call is made twice. The first creates b and answers 2; the second finds it and
    // answers 1, because without a further argument an existing file is kept.
    EXPECT_EQ(engine.globals().get("copyFile")("a", folder, "b", folder), Value(2));
    EXPECT_EQ(engine.globals().get("copyFile")("a", folder, "b", folder), Value(1));
    EXPECT_EQ(read("b"), "A");
}

TEST(Anchors, ReferencePointsToAnchors) {
    struct Case {
        u::ReferencePoint p;
        double x, y;
    };
    using R = u::ReferencePoint;
    // Here x runs from 0 at the left to 1 at the right and y from 0 at the top to 1 at the bottom,
    // with 0.5 in the middle.
    const Case cases[] = {{R::Center, 0.5, 0.5},   {R::TopCenter, 0.5, 0},   {R::BottomCenter, 0.5, 1},
                          {R::CenterLeft, 0, 0.5}, {R::CenterRight, 1, 0.5}, {R::TopLeft, 0, 0},
                          {R::TopRight, 1, 0},     {R::BottomLeft, 0, 1},    {R::BottomRight, 1, 1}};
    auto record = u::anchorForReferencePoint();
    EXPECT_EQ(record->count(), 9u);
    for (const auto& c : cases) {
        EXPECT_EQ(u::convertReferencePointConstantsToAnchor(c.p), (u::Anchor{c.x, c.y}));
        // The record is keyed by the point's name, so this also checks that names and constants
        // agree.
        auto pair = record->table(u::referencePointName(c.p));
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->number("anchorX"), c.x);
        EXPECT_EQ(pair->number("anchorY"), c.y);
    }
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    EXPECT_EQ(
        engine.globals().get("convertReferencePointConstantsToAnchor")("topRight").table()->number("anchorX"),
        1);
    // The global takes the name as a text, and one that is not among the nine throws.
    EXPECT_THROW(engine.globals().get("convertReferencePointConstantsToAnchor")("middle"), mv::Error);
}

TEST(SmallConversions, TimeStamps) {
    struct Case {
        const char* text;
        // Empty where the text is expected to give no time.
        std::optional<double> seconds;
    };
    // The first three rows are the same moment: 12:20:30 at +02:00 and 08:50:30 at -01:30 are both
    // 10:20:30 in UTC. The offset is taken away from the local time and may be written with or
    // without a colon.
    const Case cases[] = {
        {"2013-05-01T10:20:30Z", 1367403630},
        {"2013-05-01T12:20:30+02:00", 1367403630},
        {"2013-05-01T08:50:30-0130", 1367403630},
        {"2013-05-01T10:20:30.5Z", 1367403630.5},
        {"1999-12-31 23:59:59Z", std::nullopt},  // the date and time are joined by one letter
        {"1999-12-31T23:59:59Z", 946684799},
        {"yesterday", std::nullopt},
        {"2013-13-01T10:20:30Z", std::nullopt},
        // Fields no clock can hold give no time: no overflow, no exception.
        {"99999999999999999999-01-01T00:00:00Z", std::nullopt},
        {"9000000000000000000-01-01T00:00:00Z", std::nullopt},
        {"2013-99999999999999999999-01T00:00:00Z", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u::makeTimeStamp(c.text), c.seconds) << c.text;
}

TEST(SmallConversions, MinElementDisplayObjectAndFilters) {
    EXPECT_EQ(u::minElement(mv::list({5, 3, 20000})), 3);
    EXPECT_EQ(u::minElement(mv::list({20000, 30000})), 20000);  // the search starts from the first element
    // An empty list has no smallest element, and the result is an empty optional instead of some
    // number.
    EXPECT_EQ(u::minElement(mv::table()), std::nullopt);

    auto parent = mv::table();
    // A positive answer is the parent itself and not true; a table without a parent, or a value
    // that is no table, gives false.
    EXPECT_EQ(u::isDisplayObject(mv::record({{"parent", parent}})), Value(parent));
    EXPECT_EQ(u::isDisplayObject(mv::table()), Value(false));
    EXPECT_EQ(u::isDisplayObject(5), Value(false));
    platform::Engine engine;
    auto group = engine.display().newGroup();
    auto rect = engine.display().newRect(0, 0, 4, 4);
    group->insert(rect);
    EXPECT_EQ(u::isDisplayObject(Value(rect)), Value(group)) << "a display object answers its group";
    // Removing the rectangle takes it out of its group, so the same object now gives the other
    // answer.
    rect->removeSelf();
    EXPECT_EQ(u::isDisplayObject(Value(rect)), Value(false)) << "once removed it has none";

    auto shapeList = mv::list({0, 0, 1, 1});
    const TablePtr shapes[] = {mv::record({{"shape", shapeList}, {"density", 2}}),
                               mv::record({{"radius", 3}})};
    auto filter = mv::record({{"categoryBits", 8}});
    // The result is a new list of new shape records, each with the filter added.
    auto out = u::setCollisionFilterForShapes(filter, shapes);
    ASSERT_EQ(out->length(), 2u);
    // The filter is the very record passed in, so a later change to it would show in each shape.
    EXPECT_EQ(out->get(1).table()->table("filter"), filter);
    EXPECT_EQ(out->get(1).table()->table("shape"), shapeList);  // nested records shared
    EXPECT_EQ(out->get(2).table()->number("radius"), 3);
    // The shapes passed in are not changed and can be used again with another filter.
    EXPECT_TRUE(shapes[0]->get("filter").isNil());
}

TEST(Globals, TrivialFunctions) {
    platform::Engine engine;
    engine.require("mvlibrary.MVUtil");
    EXPECT_TRUE(engine.globals().get("kfEmpty")(1, 2).isNil());
    EXPECT_EQ(engine.globals().get("kfIdentity")("same"), Value("same"));
    EXPECT_EQ(engine.globals().get("injectiveToString")("5"), Value("\"5\""));
    // The empty result of the C++ function reaches a script as nil.
    EXPECT_TRUE(engine.globals().get("minElement")(mv::table()).isNil());
    EXPECT_TRUE(engine.globals().get("nextPrime").isTable());  // the math module came first
}

TEST(PrintTable, TablesWithIterationMethodsAreListedThroughThem) {
    // Holds no entries of its own: missing() answers lookups and nextKey() gives the order of the
    // walk, so whatever is printed must have come through these methods.
    struct Two : mvlibrary::proxy::IterableBehaviour {
        Value missing(const mv::Table&, const Value& key) const override {
            return key == Value("a") ? Value(1) : key == Value("b") ? Value("two") : Value();
        }
        // A nil key asks for the first one. The walk goes from nil to "a" to "b", and false after
        // "b" ends it.
        bool nextKey(const mv::Table&, const Value& key, Value& next) const override {
            if (key.isNil())
                next = "a";
            else if (key == Value("a"))
                next = "b";
            else
                return false;
            return true;
        }
        std::vector<Value> keys(const mv::Table&) const override { return {"a", "b"}; }
        // A length of 0 beside two keys shows that the listing does not depend on the length.
        std::size_t len(const mv::Table&) const override { return 0; }
    };
    auto t = mv::table();
    t->setBehaviour(std::make_shared<Two>());
    EXPECT_EQ(u::printTableMessages(t)[0], "printTable call :\n    " + text(t) +
                                               " {\n        [\"a\"] = 1,\n        [\"b\"] = \"two\",\n    }");
}
