/*
 * Checks how a list of arguments becomes either a set of options or an error message. The result
 * carries options only when the whole list is accepted; otherwise options is empty and error holds
 * the text to show. Callers therefore have to test options before reading through it, as the tests
 * do with ASSERT_TRUE.
 */
#include "platform/app/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using platform::parseCommandLine;

namespace {
// Lets a test write its arguments as a braced list. The views point at string literals, which
// outlive the vector.
platform::ParsedCommandLine parse(std::vector<std::string_view> args) {
    return parseCommandLine(args);
}
}  // namespace

TEST(CommandLine, DefaultsAreAWindowAt960x640) {
    const auto r = parse({});
    ASSERT_TRUE(r.options);
    EXPECT_FALSE(r.options->headless);
    EXPECT_EQ(r.options->width, 960);
    EXPECT_EQ(r.options->height, 640);
    // Without their option these stay empty rather than 0, so a caller can tell "not given" from a
    // number that was given.
    EXPECT_FALSE(r.options->frames);
    EXPECT_FALSE(r.options->seed);
}

// Mixes the two ways to give a value, as the next argument or after an equals sign. The option
// --screenshot-every takes two arguments, an interval and then a folder, so the parser has to step
// past both.
TEST(CommandLine, EveryOption) {
    const auto r = parse({"--headless", "--frames", "120", "--seconds=2.5", "--screenshot", "out.png",
                          "--screenshot-every", "10", "shots", "--input", "in.json", "--seed", "42",
                          "--documents=/tmp/d", "--size", "1280x720", "--fullscreen", "--device", "ipad"});
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120u);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.screenshotEvery, 10u);
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.input, "in.json");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.documents, "/tmp/d");
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.device, "ipad");
    EXPECT_EQ(parse({}).options->device, "desktop");
    EXPECT_TRUE(parse({"--help"}).options->help);
    EXPECT_TRUE(parse({"--version"}).options->version);
}

TEST(CommandLine, Errors) {
    // The number cases show that the whole text has to be used up and in range: 12x is refused
    // rather than read as 12, and nan is refused although it can be read as a floating-point
    // number. A missing folder and a bad interval get different messages.
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a whole number of frames, 1 or more"},
        {{"--frames", "0"}, "--frames needs a whole number of frames, 1 or more"},
        {{"--frames", "12x"}, "--frames needs a whole number of frames, 1 or more"},
        {{"--frames", "-3"}, "--frames needs a whole number of frames, 1 or more"},
        {{"--seconds", "0"}, "--seconds needs a number of seconds above 0"},
        {{"--seconds", "nan"}, "--seconds needs a number of seconds above 0"},
        {{"--size", "960"}, "--size needs WIDTHxHEIGHT in pixels, as 960x640"},
        {{"--size", "0x640"}, "--size needs WIDTHxHEIGHT in pixels, as 960x640"},
        {{"--size", "99999x640"}, "--size needs WIDTHxHEIGHT in pixels, as 960x640"},
        {{"--screenshot-every", "10"}, "--screenshot-every needs a folder after the interval"},
        {{"--screenshot-every", "ten", "dir"},
         "--screenshot-every needs a frame interval, 1 or more, and a folder"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--input"}, "--input needs a file name"},
        {{"--device", "toaster"},
         "--device needs one of: desktop, android-phone, android-tablet, iphone, ipad, kindle-fire"},
    };
    for (const auto& [args, message] : cases) {
        // The arguments are already a vector here, so the helper is not needed.
        const auto r = parseCommandLine(args);
        EXPECT_FALSE(r.options) << message;
        EXPECT_EQ(r.error, message);
    }
    EXPECT_TRUE(parse({"--headless", "--input", "script.json"}).options);
    // With no limit a headless run goes on until it is ended (a signal, an exit event).
    EXPECT_TRUE(parse({"--headless"}).options);
}

TEST(CommandLine, TheServiceHostTheAnalyticsLogAndTheClock) {
    // The address after the equals sign contains colons and slashes of its own and must come
    // through whole.
    const auto r = parse({"--analytics-log", "hits.jsonl", "--service-url=http://127.0.0.1:8080", "--clock",
                          "2024-06-01T21:30:05"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->analyticsLog, "hits.jsonl");
    EXPECT_EQ(r.options->serviceUrl, "http://127.0.0.1:8080");
    ASSERT_TRUE(r.options->clock);
    const platform::DateFields& d = *r.options->clock;
    // Comparing the six fields as one list shows the full time in a failure, not just the first
    // field that differs.
    EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.min, d.sec}),
              (std::vector<int>{2024, 6, 1, 21, 30, 5}));
}

TEST(CommandLine, AClockThatIsNotALocalTimeIsABadValue) {
    // The bad values differ in kind: a space for the T, month 13, hour 24 where 23 is the last,
    // parts without their leading zeros, and a letter after the seconds. Form and range are thus
    // both checked.
    for (const char* bad : {"2024-06-01 21:30:00", "2024-13-01T21:30:00", "2024-06-01T24:00:00",
                            "2024-6-1T1:2:3", "2024-06-01T21:30:0x", ""}) {
        const auto r = parse({"--clock", bad});
        EXPECT_FALSE(r.options) << bad;
        EXPECT_EQ(r.error, "--clock needs a local time as YYYY-MM-DDTHH:MM:SS") << bad;
    }
}
