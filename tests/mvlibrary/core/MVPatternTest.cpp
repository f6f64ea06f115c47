/*
 * Exercises the pattern matcher through the free functions find, match and gsub and through
 * Pattern objects. Single searches come from one table of cases, whose positions are zero-based
 * offsets with an exclusive end; separate tests cover captures, backtracking, anchors, copies and
 * rejected patterns. The gsub tests go through replacement strings, a limit on the number of
 * replacements and a callback in place of the string. Malformed patterns and replacements are
 * expected to throw mv::Error.
 */
#include "mvlibrary/core/MVPattern.h"

#include "platform/core/Value.h"

#include <gtest/gtest.h>

using mvlibrary::Pattern;

namespace {

struct FindCase {
    const char* text;
    const char* pattern;
    std::size_t from;
    const char* matched;  // nullptr: no match
    // Compared only when a match is expected, so the 0 in rows with a null matched is never read.
    std::size_t begin;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its text and
// pattern instead of dumping the bytes of the struct.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" / \"" << c.pattern << '"';
}

class PatternFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(PatternFind, FindsTheFirstMatch) {
    const FindCase& c = GetParam();
    const std::string_view text = c.text;
    const auto m = mvlibrary::find(text, c.pattern, c.from);
    if (!c.matched) {
        // The message is evaluated only when the expectation fails, that is when m holds a match,
        // so an empty optional is not dereferenced here.
        EXPECT_FALSE(m.has_value()) << "matched at " << m->begin;
        return;
    }
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->begin, c.begin);
    // Cutting the text at begin and end checks the end too, as no column of the table holds it.
    EXPECT_EQ(text.substr(m->begin, m->end - m->begin), c.matched);
}

// Offsets count from the start of the text even when the search starts later: "%D+" on "ab12cd"
// from 2 skips the digits and answers 4. '^' binds to the starting offset, so "^ab" fails on "xab"
// from 0 and matches from 1. A start beyond the text, 4 for "abc", gives no match instead of an
// error.
INSTANTIATE_TEST_SUITE_P(
    Items, PatternFind,
    ::testing::Values(FindCase{"a.b", "%.", 0, ".", 1}, FindCase{"a.b", ".", 0, "a", 0},
                      FindCase{"50%", "%%", 0, "%", 2}, FindCase{"ab12cd", "%d+", 0, "12", 2},
                      FindCase{"ab12cd", "%D+", 2, "cd", 4}, FindCase{"  x ", "%S", 0, "x", 2},
                      FindCase{"a_b-c", "%p", 0, "_", 1}, FindCase{"AbC", "%l", 0, "b", 1},
                      FindCase{"abC", "%u", 0, "C", 2}, FindCase{"zz0fG", "%x+", 0, "0f", 2},
                      FindCase{"a\tb", "%c", 0, "\t", 1}, FindCase{"a b", "%w%s%a", 0, "a b", 0},
                      FindCase{"id-42", "%W", 0, "-", 2},
                      // Sets: ranges, classes, escapes, complements, a leading ']' and a trailing '-'.
                      FindCase{"x=7;", "[0-9]", 0, "7", 2}, FindCase{"abc1", "[^a-c]", 0, "1", 3},
                      FindCase{"a]b", "[]]", 0, "]", 1}, FindCase{"a-b", "[z-]", 0, "-", 1},
                      FindCase{"a.b", "[%.]", 0, ".", 1}, FindCase{"ab 9", "[%s%d]+", 0, " 9", 2},
                      // Quantifiers: longest, shortest, optional.
                      FindCase{"<a><b>", "<.*>", 0, "<a><b>", 0}, FindCase{"<a><b>", "<.->", 0, "<a>", 0},
                      FindCase{"color colour", "colou?r", 6, "colour", 6}, FindCase{"aaa", "a-", 0, "", 0},
                      FindCase{"baaa", "ba*", 0, "baaa", 0}, FindCase{"b", "ba+", 0, nullptr, 0},
                      // Anchors only at the ends of the pattern; elsewhere they are literal.
                      FindCase{"xab", "^ab", 0, nullptr, 0}, FindCase{"xab", "^ab", 1, "ab", 1},
                      FindCase{"ab ab", "ab$", 0, "ab", 3}, FindCase{"a$b", "a$b", 0, "a$b", 0},
                      FindCase{"a^b", "a^b", 0, "a^b", 0},
                      // The empty pattern and the end of the text.
                      FindCase{"abc", "", 1, "", 1}, FindCase{"abc", "$", 0, "", 3},
                      FindCase{"abc", "a", 4, nullptr, 0}));

TEST(Pattern, MatchAnswersCapturesOrTheWholeMatch) {
    // A pattern with captures answers just those; one without answers the whole match as a single
    // element.
    EXPECT_EQ(mvlibrary::match("size 320x480", "(%d+)x(%d+)"), (std::vector<std::string>{"320", "480"}));
    EXPECT_EQ(mvlibrary::match("key = value", "%w+$"), (std::vector<std::string>{"value"}));
    // An empty pair of parentheses captures the empty text here, not a position as it does in Lua.
    EXPECT_EQ(mvlibrary::match("abc", "a()b"), (std::vector<std::string>{""}));
    // The set stops at the first hyphen, which "%-?" then takes outside both captures, so it
    // appears in neither part.
    EXPECT_EQ(mvlibrary::match("Name-sheet", "^([^%-]*)%-?(.*)$"),
              (std::vector<std::string>{"Name", "sheet"}));
    EXPECT_FALSE(mvlibrary::match("abc", "%d").has_value());
}

TEST(Pattern, BacktrackingUndoesCapturesOfFailedBranches) {
    // The first try captures "aa" and fails on 'c'; the capture must be the one of the final match.
    const auto m = Pattern("(a+)b").find("aac aab");
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->captures.size(), 1u);
    // Captures are offsets into the searched text: the "aa" before 'b' starts at 4, the abandoned
    // one at 0.
    EXPECT_EQ(m->captures[0].begin, 4u);
    EXPECT_EQ(m->captures[0].length, 2u);
}

TEST(Pattern, MatchAtIgnoresTheAnchorAndStaysAtItsPosition) {
    const Pattern p("^%a+");
    EXPECT_TRUE(p.anchored());
    ASSERT_TRUE(p.matchAt("12ab", 2).has_value());
    EXPECT_EQ(p.matchAt("12ab", 2)->end, 4u);
    // Offset 1 holds '2', and matchAt does not move on to the letters at 2 as find would.
    EXPECT_FALSE(p.matchAt("12ab", 1).has_value());
}

TEST(Pattern, CopiesAreIndependentOfTheOriginal) {
    std::optional<Pattern> copy;
    {
        const Pattern original("^(%d+)");
        copy = original;
    }
    // The original was destroyed with the inner block, so a copy that still pointed into it would
    // fail here.
    ASSERT_TRUE(copy->find("42x").has_value());
    EXPECT_EQ(copy->find("42x")->end, 2u);
}

TEST(Pattern, MalformedPatternsAreRejected) {
    // In "[]" the ']' is the first member of the set, which therefore never closes. The last three
    // use Lua's balanced match, frontier and back-reference, which this matcher refuses.
    for (const char* bad : {"%", "ab%", "[a-z", "[%", "[]", "(a", "a)", "%b()", "%f[%w]", "(a)%1"}) {
        EXPECT_THROW(Pattern{bad}, mv::Error) << bad;
    }
}

}  // namespace

namespace {

TEST(Gsub, ReplacesEveryMatchWithCapturesAndEscapes) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        // Empty means no limit.
        std::optional<std::size_t> max;
        const char* result;
        std::size_t count;
    };
    // The empty pattern matches before each letter of "abc" and once at its end, which makes 4
    // replacements. "^a" replaces once on "aaa", because the anchor does not hold again after the
    // first replacement.
    for (const Case& c : {
             Case{"mvlibrary.MVAssets.", "%.", "/", {}, "mvlibrary/MVAssets/", 2},
             Case{"hello world", "(%w+)", "<%1>", {}, "<hello> <world>", 2},
             Case{"a=1, b=2", "(%w+)=(%w+)", "%2=%1", {}, "1=a, 2=b", 2},
             Case{"x", "x", "%0%0", {}, "xx", 1},
             Case{"50", "%d+", "%0%%", {}, "50%", 1},
             Case{"aaa", "a", "b", 2, "bba", 2},
             Case{"abc", "", "-", {}, "-a-b-c-", 4},
             Case{"aaa", "^a", "b", {}, "baa", 1},
             Case{"abc", "%d", "x", {}, "abc", 0},
         }) {
        const mvlibrary::Substitution r = mvlibrary::gsub(c.text, c.pattern, c.replacement, c.max);
        EXPECT_EQ(r.text, c.result) << c.text << " / " << c.pattern;
        EXPECT_EQ(r.count, c.count) << c.text << " / " << c.pattern;
    }
}

TEST(Gsub, ACallbackGetsTheCaptures) {
    const auto r = mvlibrary::gsub("w=320 h=480", "(%a)=(%d+)", [](const std::vector<std::string_view>& c) {
        // c[0] is the letter and c[1] the digits, so "w=320" becomes "320w"; the space between the
        // matches is kept.
        return std::string(c[1]) + std::string(c[0]);
    });
    EXPECT_EQ(r.text, "320w 480h");
}

TEST(Gsub, BadReplacementsAreErrors) {
    EXPECT_THROW(mvlibrary::gsub("abc", "%d", "%q"), mv::Error);  // even with no match
    EXPECT_THROW(mvlibrary::gsub("abc", "b", "%"), mv::Error);
    // The pattern has a single capture, so "%2" refers to nothing.
    EXPECT_THROW(mvlibrary::gsub("abc", "(b)", "%2"), mv::Error);
}

}  // namespace
