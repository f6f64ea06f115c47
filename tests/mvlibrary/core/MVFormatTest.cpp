/*
 * Checks a printf-like formatter that works on script values: which texts it produces, which
 * inputs it refuses with an error, and how it counts the conversions that need a value.
 */
#include "mvlibrary/core/MVFormat.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace format = mvlibrary::format;

namespace {

std::string fmt(const char* f, std::vector<mv::Value> values) {
    // Args is built from the vector's pointer and size, so the vector must stay alive until the
    // call returns.
    return format::formatValues(f, mv::Args(values.data(), values.size()));
}

TEST(Formatter, ConvertsValuesAsPrintfWouldAndDropsTheFractionOfIntegers) {
    struct Case {
        const char* format;
        std::vector<mv::Value> values;
        const char* expected;
    } cases[] = {
        {"%d", {41.9}, "41"},
        {"%d", {-2.7}, "-2"},
        {"LEVEL %02d", {7}, "LEVEL 07"},
        {"%s/%s", {3, "10"}, "3/10"},
        {"%s", {2.5}, "2.5"},
        {"%5.1f|%-4d|%+i", {3.14159, 12, 5}, "  3.1|12  |+5"},
        {"%x %X %o %c", {255, 255, 8, 65}, "ff FF 10 A"},
        {"%.2s", {"abcdef"}, "ab"},
        {"100%% %d", {1}, "100% 1"},
        {"no fields", {}, "no fields"},
        {"%d", {3, "left over"}, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt(c.format, c.values), c.expected) << c.format;
    }
}

TEST(Formatter, AMissingOrMistypedValueIsAProgrammingErrorNeverARead) {
    struct Case {
        const char* format;
        std::vector<mv::Value> values;
        const char* messagePart;
    } cases[] = {
        {"%d", {}, "no value for conversion 1"},
        {"%s/%s", {1}, "no value for conversion 2"},
        {"%d", {"5"}, "%d given \"5\" instead of a number"},
        {"%s", {mv::Value(true)}, "%s given true instead of a text or a number"},
        {"%f", {mv::Value()}, "%f given nil instead of a number"},
        {"%n", {1}, "the unknown conversion %n"},
        {"%*d", {1, 2}, "the unknown conversion %*"},
        {"%ld", {1}, "the unknown conversion %l"},
        {"%123d", {1}, "a width of more than two digits"},
        {"%d", {1e300}, "has no integer form"},
        {"tail %", {}, "a conversion without its letter"},
    };
    for (const Case& c : cases) {
        try {
            fmt(c.format, c.values);
            ADD_FAILURE() << c.format << " did not stop";
        } catch (const mv::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
            // rfind with position 0 matches only at the start, so this checks the message's
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind("ERROR : MVFormat : format - ", 0), 0u) << e.what();
        }
    }
}

// The escaped percent sign takes no value and is not counted.
TEST(Formatter, CountsTheConversionsThatTakeValues) {
    EXPECT_EQ(format::conversionCount("%s/%s"), 2u);
    EXPECT_EQ(format::conversionCount("100%% %02d"), 1u);
    EXPECT_EQ(format::conversionCount("plain"), 0u);
}

}  // namespace
