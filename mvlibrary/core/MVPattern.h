#pragma once
// Text patterns in the syntax of the platform's text library, shared by every module that finds,
// matches, splits or substitutes text.
//
// Items: a literal character; '.' (any character); '%' followed by a class letter — %a letters,
// %d digits, %s space, %w alphanumerics, %p punctuation, %l lower case, %u upper case,
// %x hexadecimal digits, %c control characters, the upper-case letter for the complement — or by any
// other character, which then stands for itself ("%." is a point, "%%" a per cent sign); a set
// "[...]" of characters, ranges "a-z" and classes, "[^...]" its complement. An item may be followed
// by '*' (0 or more, longest), '+' (1 or more, longest), '-' (0 or more, shortest) or '?' (0 or 1).
// '^' at the very start anchors a find at its start position, '$' at the very end anchors the match
// at the end of the text; elsewhere both are literal. Parentheses capture the text they match ("()"
// captures the empty text at its position). Character classes are those of the "C" locale.
//
// Positions are 0-based byte offsets; a match covers [begin, end).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvlibrary {

class Pattern {
public:
    struct Capture {
        std::size_t begin = 0, length = 0;
    };
    struct Match {
        std::size_t begin = 0, end = 0;
        std::vector<Capture> captures;
    };

    // Throws mv::Error for a malformed pattern (a trailing '%', an unclosed '[' or '(', a stray ')')
    // and for the items this matcher does not offer (%b, %f and back references).
    explicit Pattern(std::string_view pattern);

    // The first match that starts at `from` or later; only at `from` when the pattern is anchored.
    // `from` past the end of the text finds nothing.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
    // The match that starts exactly at `at`, whether or not the pattern is anchored.
    std::optional<Match> matchAt(std::string_view text, std::size_t at) const;

    bool anchored() const { return anchored_; }
    const std::string& source() const { return source_; }

private:
    std::string source_;
    bool anchored_ = false;  // the items start after the leading '^'
};

// The first match of `pattern` in `text` at or after `from`.
std::optional<Pattern::Match> find(std::string_view text, std::string_view pattern, std::size_t from = 0);

// The captured texts of the first match, or the whole matched text when the pattern has no capture.
std::optional<std::vector<std::string>> match(std::string_view text, std::string_view pattern,
                                              std::size_t from = 0);

// Replaces matches of `pattern`, at most `maxCount` of them (all when absent), and answers the new
// text and the number of replacements. In `replacement`, "%0" is the whole match, "%1" to "%9" the
// captures ("%1" is the whole match when the pattern has none) and "%%" a per cent sign; any other
// use of '%' is an error. An empty match replaces once at its position and the search moves one
// character on.
struct Substitution {
    std::string text;
    std::size_t count = 0;
};
Substitution gsub(std::string_view text, std::string_view pattern, std::string_view replacement,
                  std::optional<std::size_t> maxCount = std::nullopt);
// The same with the replacement computed from the captures (the whole match when there are none).
Substitution gsub(std::string_view text, std::string_view pattern,
                  const std::function<std::string(const std::vector<std::string_view>& captures)>& replace,
                  std::optional<std::size_t> maxCount = std::nullopt);

}  // namespace mvlibrary
