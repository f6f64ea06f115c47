/*
 * Checks how the style factory gets from a style argument to a style record, and how it stops when
 * it cannot. The argument may be a record, a function that returns one, or an id. getStyleSheet
 * first picks the category from a record, a module path or the default sheet, and getStyle then
 * resolves the argument in it. The default sheet is read from a global once and kept. The tests
 * that depend on other globals therefore use an engine of their own and set it up before they
 * create the factory.
 */
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/ui/MVControls.h"
#include "mvlibrary/ui/StyleRig.h"

#include <string>

using mvlibrary::util::injectiveToString;

namespace {

class Lookup : public StyleRig {};

TEST_F(Lookup, AStyleArgumentResolvesToItsRecordOrStopsWithItsExactMessage) {
    auto title = mv::record({{"size", 12}});
    auto numbered = mv::record({{"size", 8}});
    // Id 3 leads to a record and id 2 to the number 5, so one category serves both a good id and
    // an entry of the wrong type.
    auto sheet = mv::record({{"text", mv::record({{"title", title}, {3, numbered}, {2, 5}})}});
    // A function given as a style is called, and its result must be a table: the 7 is refused with
    // a message of its own.
    const mv::Value answersNumber([](mv::Args) { return 7; });
    const mv::Value answersRecord([title](mv::Args) { return title; });
    // Rows without a sheet fall back to the default one, whose text category has no entry 1. The
    // number 1 and the string "1" are separate ids, and only the quotes in the message tell them
    // apart.
    struct Case {
        mv::Value style;
        mv::Value sheet;
        mv::TablePtr expected;
        std::string message;
    } cases[] = {
        {title, {}, title, ""},
        {answersRecord, {}, title, ""},
        {"title", sheet, title, ""},
        {3, sheet, numbered, ""},
        {mv::Value(), sheet, nullptr, "ERROR : MVStyle : newText - Trying to apply a style with ID nil"},
        {1, {}, nullptr, "ERROR : MVStyle : newText - Style ID 1 gave rise to non-table style nil"},
        {"1", {}, nullptr, "ERROR : MVStyle : newText - Style ID \"1\" gave rise to non-table style nil"},
        {2, sheet, nullptr, "ERROR : MVStyle : newText - Style ID 2 gave rise to non-table style 5"},
        {answersNumber,
         {},
         nullptr,
         "ERROR : MVStyle : newText - Style builder " + injectiveToString(answersNumber) +
             " returned 7 instead of a table!"},
    };
    for (const Case& c : cases) {
        // Stays null unless both lookups return, so a null expectation also shows that no record
        // was handed out before the stop. Both calls run inside failure, which would catch a stop
        // in either.
        mv::TablePtr got;
        const std::string message = failure(
            [&] { got = style->getStyle(c.style, style->getStyleSheet(c.sheet, "text"), "newText"); });
        EXPECT_EQ(message, c.message) << injectiveToString(c.style);
        EXPECT_EQ(got, c.expected) << injectiveToString(c.style);
    }
}

TEST_F(Lookup, ASheetMustHoldTheCategoryAndAScreenSheetIsNoStyleSheet) {
    // A screen's sheet has `button` where a style sheet has `buttons`.
    engine.modules().define("Screens.ScreenHome.ScreenHomeStylesheet", [](platform::Engine&) {
        return mv::Value(mv::record({{"button", mv::table()}, {"text", mv::table()}}));
    });
    // A module that returns something other than a table and a path with no module at all share
    // one form of message; the second is reported as having returned nil.
    engine.modules().define("Configs.Five", [](platform::Engine&) { return mv::Value(5); });
    // A sheet passed as a record has no path to name, so the message shows the record's text form,
    // which is only known at run time.
    auto record = mv::record({{"text", mv::table()}});
    struct Case {
        mv::Value sheet;
        const char* category;
        std::string message;
    } cases[] = {
        {"Screens.ScreenHome.ScreenHomeStylesheet", "text", ""},
        {"Screens.ScreenHome.ScreenHomeStylesheet", "buttons",
         "ERROR : MVStyle : getStyleSheet - style sheet loaded from module "
         "\"Screens.ScreenHome.ScreenHomeStylesheet\" has no field \"buttons\""},
        {"Configs.Five", "text",
         "ERROR : MVStyle : getStyleSheet - module path \"Configs.Five\" returned 5 instead of a table"},
        {"Configs.Missing", "text",
         "ERROR : MVStyle : getStyleSheet - module path \"Configs.Missing\" returned nil instead of a table"},
        {record, "buttons",
         "ERROR : MVStyle : getStyleSheet - style sheet " + injectiveToString(record) +
             " has no field \"buttons\""},
    };
    // Just the requested category is checked: the screen's sheet passes for "text" and fails for
    // "buttons".
    for (const Case& c : cases) {
        EXPECT_EQ(failure([&] { style->getStyleSheet(c.sheet, c.category); }), c.message) << c.category;
    }
}

TEST_F(Lookup, BuildersWithoutAStyleLookUpTheIdOneInTheDefaultSheet) {
    // Null options here and an empty table in the next check both count as giving no style, so
    // both end at id 1.
    EXPECT_EQ(failure([&] { style->newText(nullptr); }),
              "ERROR : MVStyle : newText - Style ID 1 gave rise to non-table style nil");
    // The default sheet has no gradient category: the same stop as a missing id.
    EXPECT_EQ(failure([&] { style->newGradient(mv::table()); }),
              "ERROR : MVStyle : newGradient - Style ID 1 gave rise to non-table style nil");
    EXPECT_EQ(failure([&] { style->getCellStyle(mv::Value("row")); }),
              "ERROR : MVStyle : getCellStyle - Style ID \"row\" gave rise to non-table style nil");
}

TEST_F(Lookup, AMissingShadowIdWarnsAndTheTextHasNoShadow) {
    auto text = style->newText(
        mv::record({{"style", mv::record({{"color", mv::list({1, 1, 1})}, {"shadowStyle", "deep"}})}}));
    // A missing text style stops the build, but a missing shadow style costs only the shadow: one
    // warning is printed, and the main text is the group's single child.
    EXPECT_EQ(
        printedCount(
            "WARNING : MVStyle : newText (shadow) - Style Id \"deep\" gave rise to non-table style nil"),
        1u);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->textShadows().empty());
    EXPECT_EQ(text->numChildren(), 1u);
}

TEST_F(Lookup, TheDefaultSheetIsTheGlobalRecordUntilAnotherIsConfigured) {
    EXPECT_EQ(style->defaultStyleSheet(), config);
    // Read once: a later change of the global does not replace it.
    engine.globals().set("configMVStyle", mv::table());
    EXPECT_EQ(style->defaultStyleSheet(), config);

    // This sheet has a text style 1, so newText with empty options succeeds below, where the rig's
    // own sheet makes it stop.
    auto own = mv::record({{"text", mv::record({{1, mv::record({{"color", mv::list({0, 0, 0})}})}})}});
    style->configureDefaultStyleSheet(own);
    EXPECT_EQ(style->defaultStyleSheet(), own);
    EXPECT_TRUE(style->newText(mv::table()));

    // The module returns the same record, so comparing by identity works for the path form as
    // well.
    engine.modules().define("Configs.Sheet", [own](platform::Engine&) { return mv::Value(own); });
    style->configureDefaultStyleSheet("Configs.Sheet");
    EXPECT_EQ(style->defaultStyleSheet(), own);
    EXPECT_EQ(failure([&] { style->configureDefaultStyleSheet(5); }),
              "ERROR : MVStyle : configureDefaultStyleSheet - expected a table or a path, got 5 instead");
    EXPECT_EQ(
        failure([&] { style->configureDefaultStyleSheet("Configs.Nothing"); }),
        "ERROR : MVStyle : configureDefaultStyleSheet - module path \"Configs.Nothing\" returned nil instead "
        "of a table");
}

TEST_F(Lookup, LoadingReplacesTheControlsGlobalAndSaysWhichCompanionsAreMissing) {
    platform::Engine other;
    // Printing is captured before the factory is created, because whatever loading reports is
    // printed during that call.
    const Printed said = capturePrints(other);
    other.globals().set("controls", "the engine's own");
    other.modules().define("mvlibrary.MVParallax", [](platform::Engine&) { return mv::Value("parallax"); });
    ASSERT_TRUE(mvlibrary::MVStyle::of(other));
    // Fetched again through the loader: with no redirection record, the engine's own library.
    const mv::Value controls = other.globals().get("controls");
    // The placeholder string is gone: the global now holds the platform's controls, and the second
    // check shows that they are not the library's own class.
    EXPECT_NE(controls.as<platform::Controls>(), nullptr);
    EXPECT_EQ(controls.as<mvlibrary::Controls>(), nullptr);
    // The name must stand between single quotes, so a longer module name that merely contains it
    // does not count.
    auto mentions = [&](const std::string& name) {
        for (const auto& line : *said)
            if (line.find("'" + name + "'") != std::string::npos) return true;
        return false;
    };
    EXPECT_FALSE(mentions("mvlibrary.MVStateButton"));
    EXPECT_FALSE(mentions("mvlibrary.controls"));
    EXPECT_FALSE(mentions("mvlibrary.MVScrollList"));
    EXPECT_FALSE(mentions("mvlibrary.MVParallax"));
    EXPECT_FALSE(mentions("mvlibrary.MVText"));
}

TEST_F(Lookup, GradientDefaultsKeepTheScreenOfTheMomentTheFactoryLoaded) {
    platform::Engine other;
    capturePrints(other);
    other.globals().set("screenWidth", 500);
    other.globals().set("screenHeight", 300);
    auto gradient = mv::record({{"initialColor", mv::list({1, 0, 0})}, {"finalColor", mv::list({0, 0, 1})}});
    other.globals().set("configMVStyle", mv::record({{"gradient", mv::record({{1, gradient}})}}));
    auto factory = mvlibrary::MVStyle::of(other);
    // Comes after the factory was created and must have no effect: the gradient is still 500 wide,
    // not 100.
    other.globals().set("screenWidth", 100);
    auto rect = factory->newGradient(nullptr);
    EXPECT_EQ(rect->width(), 500);
    EXPECT_EQ(rect->height(), 300);
    // Only the width is given, so 40 stays and the height of 300 is written into this same table.
    auto sized = mv::record({{"width", 40}});
    EXPECT_EQ(factory->newGradient(sized)->width(), 40);
    EXPECT_EQ(sized->number("height"), 300) << "the caller's options gain the defaults";
}

}  // namespace
