/*
 * Exercises the module loader: how it splits a dotted name, which candidates it tries and in what
 * order, what it remembers, and what it prints when a load fails. The fixture runs an engine that
 * can find only the loader and the modules a test defines, and each such module answers a record
 * with its own name, which shows the candidate that won. Redirections and the library prefix come
 * from the engine globals MVRequireConfig and configMV. A failed load is seen as nil and printed
 * lines, not as an exception. The last part covers stringSplit, which cuts text at matches of a
 * pattern.
 */
#include "mvlibrary/core/MVRequire.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "support/Printed.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// An engine that knows only the loader itself and the modules a test defines, records every
// load attempt that reaches an existing module, and captures what the program prints.
class Loader : public ::testing::Test {
protected:
    Loader() {
        auto& modules = engine.modules();
        // With the built-ins hidden, a real library module cannot answer a name that a test
        // expects to be absent or to be its own.
        modules.setBuiltinsVisible(false);
        const std::string self(mvlibrary::MVRequire::kModuleName);
        // The loader is hidden along with the others, so its own definition is taken from the
        // built-in registry and defined again by hand.
        modules.define(self, *platform::ModuleRegistry::builtin().find(self));
    }

    // A module whose value is a record naming it, counting how often its load-time code runs.
    void module(const std::string& name) {
        engine.modules().define(name, [this, name](platform::Engine&) {
            // Counts runs of the load-time code, not requests: a remembered module stays at 1, a
            // reloaded one reaches 2.
            ++loads[name];
            return mv::Value(mv::record({{"name", name}}));
        });
    }

    // Reduces the answer to text: the name in a module's record, "nothing" for nil, and otherwise
    // the value's own text.
    std::string load(const std::string& name) {
        const mv::Value v = mvlibrary::require(engine, name);
        return v.isTable() ? v.table()->string("name") : v.isNil() ? "nothing" : v.toString();
    }

    platform::Engine engine;
    // Members are initialised in the order of declaration, so engine has to be declared before
    // this one.
    Printed printed = capturePrints(engine);
    std::map<std::string, int> loads;
};

TEST(ModuleName, SplitsPrefixModuleAndVersion) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* module;
        const char* version;
    };
    // The prefix runs through the last dot and keeps it, so prefix and module can simply be
    // joined. The version starts after the first hyphen of what remains: "a.Name-1-beta" gives
    // "Name" and "1-beta", and a hyphen at the end gives an empty version.
    for (const Case& c : {
             Case{"MVConfig", "", "MVConfig", ""},
             Case{"mvlibrary.MVNatives.MVGoogleAnalytics", "mvlibrary.MVNatives.", "MVGoogleAnalytics", ""},
             Case{"mvlibrary.MVFacebook-v2", "mvlibrary.", "MVFacebook", "v2"},
             Case{"assets.ScreenHome.ScreenHome-sheet", "assets.ScreenHome.", "ScreenHome", "sheet"},
             Case{"a.Name-", "a.", "Name", ""},
             Case{"a.Name-1-beta", "a.", "Name", "1-beta"},
         }) {
        const mvlibrary::ModuleName n = mvlibrary::splitModuleName(c.name);
        EXPECT_EQ(n.prefix, c.prefix) << c.name;
        EXPECT_EQ(n.module, c.module) << c.name;
        EXPECT_EQ(n.version, c.version) << c.name;
    }
}

TEST_F(Loader, LoadsAPlainNameOnceAndRemembersIt) {
    module("mvlibrary.MVMath");
    EXPECT_EQ(load("mvlibrary.MVMath"), "mvlibrary.MVMath");
    EXPECT_EQ(load("mvlibrary.MVMath"), "mvlibrary.MVMath");
    EXPECT_EQ(loads["mvlibrary.MVMath"], 1);
    EXPECT_TRUE(printed->empty());
}

TEST_F(Loader, SheetNamesFailSilentlyAmongOlderVersionsThenLoadByTheirName) {
    // "sheet" counts as a version, yet no module of that name exists under "mvlibrary.old."; that
    // miss must leave no printed line.
    module("assets.ScreenHome.ScreenHome-sheet");
    EXPECT_EQ(load("assets.ScreenHome.ScreenHome-sheet"), "assets.ScreenHome.ScreenHome-sheet");
    EXPECT_TRUE(printed->empty());
}

TEST_F(Loader, AVersionKeptAmongOlderVersionsWins) {
    module("mvlibrary.old.MVFacebook-v2");
    module("mvlibrary.MVFacebook-v2");
    module("mvlibrary.MVFacebook");
    // Three candidates exist, and the one under "mvlibrary.old." beats even the module with
    // exactly the requested name.
    EXPECT_EQ(load("mvlibrary.MVFacebook-v2"), "mvlibrary.old.MVFacebook-v2");
    EXPECT_TRUE(printed->empty());
}

TEST_F(Loader, AVersionWithNoOlderModuleFallsBackToThePlainNameAndSaysSo) {
    module("mvlibrary.MVFacebook");
    EXPECT_EQ(load("mvlibrary.MVFacebook-v9"), "mvlibrary.MVFacebook");
    // Only the miss of the full name is printed; the earlier try among the older versions stays
    // silent.
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_NE((*printed)[0].find("'mvlibrary.MVFacebook-v9' not found"), std::string::npos) << (*printed)[0];
}

TEST_F(Loader, RedirectsABareNameAndALongerPathEndingInIt) {
    engine.globals().set("MVRequireConfig", mv::record({{"controls", "mvlibrary.controls"}}));
    module("mvlibrary.controls");
    // A decoy: it has exactly the requested name, so a count of 0 below proves that the
    // redirection was applied before the plain name was tried.
    module("controls");
    EXPECT_EQ(load("controls"), "mvlibrary.controls");
    // The redirection is keyed by the last part of the name, so "some.path." plays no role in
    // finding it.
    EXPECT_EQ(load("some.path.controls"), "mvlibrary.controls");
    EXPECT_EQ(loads["controls"], 0);
    EXPECT_TRUE(printed->empty());
}

TEST_F(Loader, ARedirectionLooksAmongOlderVersionsFirstAndKeepsTheRequestedFolderWhenItNamesNone) {
    engine.globals().set("MVRequireConfig", mv::record({{"Thing", "Thing-3"}, {"Other", "lib.Other"}}));
    module("mvlibrary.old.Thing-3");
    // The name is built as module, hyphen and version, which for "Other" with an empty version
    // ends in the bare hyphen.
    module("mvlibrary.old.Other-");
    EXPECT_EQ(load("folder.Thing"), "mvlibrary.old.Thing-3");
    // The redirected name counts as versioned with the empty version.
    EXPECT_EQ(load("Other"), "mvlibrary.old.Other-");
    // This module and the new redirection arrive after "folder.Thing" has been answered once, so
    // they no longer change its answer.
    module("folder.Thing-4");
    engine.globals().set("MVRequireConfig", mv::record({{"Thing", "Thing-4"}}));
    EXPECT_EQ(load("folder.Thing"), "mvlibrary.old.Thing-3");  // remembered under the requested name
}

TEST_F(Loader, ARedirectedEntryMissingEverywhereTriesItsFullNameThenItsPlainName) {
    engine.globals().set("MVRequireConfig", mv::record({{"Thing", "lib.Thing-3"}}));
    // Only the name without its version exists. The request therefore passes
    // "mvlibrary.old.Thing-3" silently and "lib.Thing-3" with one printed line before it ends
    // here.
    module("lib.Thing");
    EXPECT_EQ(load("Thing"), "lib.Thing");
    ASSERT_EQ(printed->size(), 1u);
    EXPECT_NE((*printed)[0].find("'lib.Thing-3'"), std::string::npos) << (*printed)[0];
}

TEST_F(Loader, AVersionedNameIsNotRedirected) {
    engine.globals().set("MVRequireConfig", mv::record({{"controls", "mvlibrary.controls"}}));
    module("mvlibrary.controls");
    module("controls-2");
    // The module part is "controls", which has a redirection, but the version in the request keeps
    // it from being applied.
    EXPECT_EQ(load("controls-2"), "controls-2");
}

TEST_F(Loader, AnAbsentRecordIsPrintedTwicePerRequestAndNeverRemembered) {
    EXPECT_EQ(load("MVConfig.MVSettingsConfig"), "nothing");
    EXPECT_EQ(load("MVConfig.MVSettingsConfig"), "nothing");
    // Each request makes two failing tries with one line each, and the second request starts
    // afresh: 2 x 2 = 4.
    ASSERT_EQ(printed->size(), 4u);
    for (const auto& line : *printed) {
        EXPECT_NE(line.find("'MVConfig.MVSettingsConfig' not found"), std::string::npos) << line;
    }
    // Once it exists, the next request finds it.
    module("MVConfig.MVSettingsConfig");
    EXPECT_EQ(load("MVConfig.MVSettingsConfig"), "MVConfig.MVSettingsConfig");
}

TEST_F(Loader, AModuleWhoseLoadFailsAnswersNothingWithTheErrorAndIsTriedAgain) {
    int attempts = 0;
    // The return type is spelled out because "return {}" gives the compiler nothing to deduce it
    // from.
    engine.modules().define("mvlibrary.MVRating", [&](platform::Engine&) -> mv::Value {
        ++attempts;
        mv::check(false, "ERROR : MVRating - MVRatingConfig not found!");
        return {};
    });
    EXPECT_EQ(load("mvlibrary.MVRating"), "nothing");
    EXPECT_EQ(load("mvlibrary.MVRating"), "nothing");
    // The failing code runs twice per request and the failure is not remembered, so two requests
    // make 4 attempts.
    EXPECT_EQ(attempts, 4);
    ASSERT_EQ(printed->size(), 4u);
    // The printed line carries the module's own error text, which tells a module that failed from
    // one that does not exist.
    EXPECT_NE((*printed)[0].find("MVRatingConfig not found!"), std::string::npos) << (*printed)[0];
}

TEST_F(Loader, AModuleAnsweringNothingIsLoadedAndReadsAsTrue) {
    engine.modules().define("Constants", [](platform::Engine&) { return mv::Value(); });
    // As with Lua's require, a module without a value answers true, which keeps it apart from the
    // nil of a failed load.
    EXPECT_EQ(mvlibrary::require(engine, "Constants"), mv::Value(true));
}

TEST_F(Loader, TheMemoDoesNotKeepAModuleTheEngineLetGo) {
    module("Screens.ScreenHome.ScreenHome");
    // The weak pointer owns nothing and the temporary Value ends with this statement, so after the
    // unload only an owning reference in the loader's memo could keep the table alive.
    std::weak_ptr<mv::Table> first = mvlibrary::require(engine, "Screens.ScreenHome.ScreenHome").table();
    engine.modules().unload("Screens.ScreenHome.ScreenHome");
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(load("Screens.ScreenHome.ScreenHome"), "Screens.ScreenHome.ScreenHome");
    EXPECT_EQ(loads["Screens.ScreenHome.ScreenHome"], 2);
}

TEST_F(Loader, LoadsInsideALoadGoThroughTheSameLoader) {
    module("mvlibrary.MVTable");
    engine.modules().define("mvlibrary.MVTimer", [](platform::Engine& e) {
        // The nested requests use the engine handed to the load function. A missing library gives
        // nil for its field and does not make the outer load fail.
        return mv::Value(mv::record({{"table", mvlibrary::requireLibrary(e, "MVTable")},
                                     {"missing", mvlibrary::requireLibrary(e, "MVNope")}}));
    });
    const mv::Value timer = mvlibrary::requireLibrary(engine, "MVTimer");
    ASSERT_TRUE(timer.isTable());
    EXPECT_EQ(timer.table()->get("table"), mvlibrary::require(engine, "mvlibrary.MVTable"));
    // Both lines come from the absent MVNope, one for each of its two tries.
    EXPECT_EQ(printed->size(), 2u);
}

TEST_F(Loader, LibraryAndRecordPrefixesComeFromConfigMV) {
    module("mvlibrary.MVUtil");
    module("lib2.MVUtil");
    module("MVConfig.MVAudioConfig");
    // With configMV unset, the library prefix is "mvlibrary.".
    EXPECT_EQ(load(mvlibrary::libPath(engine) + "MVUtil"), "mvlibrary.MVUtil");
    EXPECT_EQ(mvlibrary::requireConfig(engine, "MVAudioConfig").table()->string("name"),
              "MVConfig.MVAudioConfig");
    // The prefix takes effect on the next request and carries its own final dot, as it is joined
    // directly to the module name.
    engine.globals().set("configMV", mv::record({{"libPath", "lib2."}}));
    EXPECT_EQ(mvlibrary::requireLibrary(engine, "MVUtil").table()->string("name"), "lib2.MVUtil");
}

struct SplitCase {
    const char* text;
    const char* pattern;
    std::vector<std::string> segments;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" / \"" << c.pattern << '"';
}

class StringSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StringSplit, Splits) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(mvlibrary::stringSplit(c.text, c.pattern), c.segments)
        << '"' << c.text << "\" / \"" << c.pattern << '"';
}

// A segment is what lies between two separators, and an empty one is dropped only at the very
// start or end. In "..a" the first dot adds nothing, the second closes an empty segment and "a" is
// the rest. In "ab" split by ".", both letters are separators with one empty segment between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSplit,
    ::testing::Values(SplitCase{"", "%.", {}}, SplitCase{"abc", "%.", {"abc"}},
                      SplitCase{"a.b.c", "%.", {"a", "b", "c"}},
                      // A leading or trailing separator gives no empty segment; two in a row give one.
                      SplitCase{".a.b.", "%.", {"a", "b"}}, SplitCase{"a..b", "%.", {"a", "", "b"}},
                      SplitCase{"..a", "%.", {"", "a"}}, SplitCase{".", "%.", {}},
                      // '.' unescaped is any character: every character is a separator.
                      SplitCase{"ab", ".", {""}},
                      SplitCase{"one, two,three", ",%s*", {"one", "two", "three"}},
                      SplitCase{"a1b22c", "%d+", {"a", "b", "c"}},
                      // Separators that may match the empty text split only where they match something.
                      SplitCase{"a  b", "%s*", {"a", "b"}}, SplitCase{"abc", "", {"abc"}}));

}  // namespace
