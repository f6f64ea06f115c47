/*
 * Matches text against a small backtracking pattern language with % as its escape, and builds
 * searching, capturing and substitution on it. A Pattern checks its source once, on construction,
 * and the matching code relies on that to read ahead without bounds checks. Each attempt at a text
 * position runs a fresh Matcher, whose mutually recursive methods answer the end of the match or
 * kNoMatch and undo their captures on failure. Substitution steps through the text with matchAt,
 * while the other functions search with find.
 */
#include "mvlibrary/core/MVPattern.h"

#include "platform/core/Value.h"

#include <cctype>

namespace mvlibrary {

namespace {

constexpr std::size_t kNoMatch = std::string_view::npos;
constexpr std::size_t kOpen = std::string_view::npos;  // length of a capture not closed yet
constexpr char kEscape = '%';

[[noreturn]] void malformed(std::string_view pattern, std::string_view why) {
    throw mv::Error("malformed pattern (" + std::string(why) + "): \"" + std::string(pattern) + "\"");
}

// Index just after the single item that starts at `i`. The pattern has been validated.
std::size_t itemEnd(std::string_view p, std::size_t i) {
    // For "[%]x]" the % skips the ']' behind it, so the set ends at the last character and the
    // answer is 5.
    const char c = p[i++];
    if (c == kEscape) return i + 1;
    if (c == '[') {
        if (p[i] == '^') ++i;
        // The first character of a set is always a member, so "[]]" is the set of ']'.
        do {
            if (p[i++] == kEscape) ++i;
        } while (p[i] != ']');
        return i + 1;
    }
    return i;
}

// An upper-case class letter inverts the class: 'd' takes digits, 'D' the rest. The character is
// passed unsigned because the ctype functions are undefined for negative char values.
bool classMatches(unsigned char c, char cls) {
    bool member;
    switch (std::tolower(static_cast<unsigned char>(cls))) {
    case 'a':
        member = std::isalpha(c);
        break;
    case 'c':
        member = std::iscntrl(c);
        break;
    case 'd':
        member = std::isdigit(c);
        break;
    case 'l':
        member = std::islower(c);
        break;
    case 'p':
        member = std::ispunct(c);
        break;
    case 's':
        member = std::isspace(c);
        break;
    case 'u':
        member = std::isupper(c);
        break;
    case 'w':
        member = std::isalnum(c);
        break;
    case 'x':
        member = std::isxdigit(c);
        break;
    default:
        // Returns before the inversion below, so an escaped capital that names no class, such as
        // 'Z', matches itself.
        return static_cast<unsigned char>(cls) == c;  // an escaped literal
    }
    return std::isupper(static_cast<unsigned char>(cls)) ? !member : member;
}

// Set [open, close] with p[open] == '[' and p[close] == ']'.
bool setMatches(unsigned char c, std::string_view p, std::size_t open, std::size_t close) {
    std::size_t i = open + 1;
    bool negated = false;
    if (p[i] == '^') {
        negated = true;
        ++i;
    }
    // In "[a-z]" three characters form a range. In "[a-]" the '-' stands right before the close
    // and counts as itself. A class cannot begin a range: "[%a-z]" takes letters, '-' and 'z'.
    while (i < close) {
        if (p[i] == kEscape) {
            if (classMatches(c, p[i + 1])) return !negated;
            i += 2;
        } else if (p[i + 1] == '-' && i + 2 < close) {
            if (static_cast<unsigned char>(p[i]) <= c && c <= static_cast<unsigned char>(p[i + 2])) {
                return !negated;
            }
            i += 3;
        } else {
            if (static_cast<unsigned char>(p[i]) == c) return !negated;
            ++i;
        }
    }
    // No member matched, which is a failure for a normal set and a match for one opened with '^'.
    return negated;
}

bool itemMatches(unsigned char c, std::string_view p, std::size_t i, std::size_t end) {
    switch (p[i]) {
    case '.':
        return true;
    case kEscape:
        return classMatches(c, p[i + 1]);
    case '[':
        // itemEnd points just past the ']', hence end - 1 for the closing bracket.
        return setMatches(c, p, i, end - 1);
    default:
        return static_cast<unsigned char>(p[i]) == c;
    }
}

// Checks the pattern once so that matching can trust it.
void validate(std::string_view p, std::size_t start) {
    // Walks the pattern item by item, as the matcher will, and throws for what it cannot handle.
    // Quantifiers are not checked: one without a single item before it, as in "*a" or "(a)*", is
    // later matched as an ordinary character.
    int depth = 0;
    std::size_t i = start;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            if (--depth < 0) malformed(p, "')' without '('");
            ++i;
            continue;
        }
        if (c == kEscape) {
            if (i + 1 >= p.size()) malformed(p, "ends with '%'");
            const char e = p[i + 1];
            if (e == 'b' || e == 'f' || std::isdigit(static_cast<unsigned char>(e))) {
                malformed(p, std::string("unsupported item '%") + e + "'");
            }
        } else if (c == '[') {
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '^') ++j;
            // Takes the same steps as itemEnd, with bounds checks. At the end of the pattern the
            // condition holds without reading p[j], so the body runs once more and reports the
            // missing ']'; for "[a" that happens with j = 2.
            do {
                if (j >= p.size()) malformed(p, "missing ']'");
                if (p[j++] == kEscape) {
                    if (j >= p.size()) malformed(p, "missing ']'");
                    ++j;
                }
            } while (j >= p.size() || p[j] != ']');
        }
        i = itemEnd(p, i);
    }
    if (depth != 0) malformed(p, "unfinished capture");
}

class Matcher {
public:
    // Keeps views, so the text and the pattern have to outlive the matcher.
    Matcher(std::string_view text, std::string_view pattern) : s_(text), p_(pattern) {}

    // End of the match of p_[pi...] at text position si, or kNoMatch.
    std::size_t match(std::size_t si, std::size_t pi) {
        // Unquantified items are consumed in this loop. Parentheses and quantifiers pass the
        // remaining pattern to a recursive call, so a choice stands only if everything after it
        // matches too.
        while (pi < p_.size()) {
            const char c = p_[pi];
            if (c == '(') return startCapture(si, pi + 1);
            if (c == ')') return endCapture(si, pi + 1);
            // An anchor only as the last character; elsewhere '$' is an ordinary item.
            if (c == '$' && pi + 1 == p_.size()) return si == s_.size() ? si : kNoMatch;

            const std::size_t ep = itemEnd(p_, pi);
            // False at the end of the text instead of reading past it; items under '?', '*' or '-'
            // can still match nothing there.
            const bool here = si < s_.size() && itemMatches(static_cast<unsigned char>(s_[si]), p_, pi, ep);
            const char q = ep < p_.size() ? p_[ep] : '\0';
            switch (q) {
            case '?':
                // Tries with the item first. If the rest then fails, the loop goes on behind the
                // '?' from the same si.
                if (here) {
                    const std::size_t r = match(si + 1, ep + 1);
                    if (r != kNoMatch) return r;
                }
                pi = ep + 1;
                continue;
            case '+':
                // One occurrence is required, so the repeat starts behind it and may itself be
                // empty.
                return here ? longest(si + 1, pi, ep) : kNoMatch;
            case '*':
                return longest(si, pi, ep);
            case '-':
                return shortest(si, pi, ep);
            default:
                if (!here) return kNoMatch;
                ++si;
                pi = ep;
            }
        }
        return si;
    }

    const std::vector<Pattern::Capture>& captures() const { return captures_; }

private:
    bool matchesAt(std::size_t si, std::size_t pi, std::size_t ep) const {
        return si < s_.size() && itemMatches(static_cast<unsigned char>(s_[si]), p_, pi, ep);
    }

    // Item [pi, ep) repeated from si as often as it matches, then backing off one at a time.
    std::size_t longest(std::size_t si, std::size_t pi, std::size_t ep) {
        // For "a*ab" on "aaab", n is 3. The rest "ab" fails at position 3, then matches at 2,
        // which gives the end 4.
        std::size_t n = 0;
        while (matchesAt(si + n, pi, ep))
            ++n;
        // Runs k from n down to 0 inclusive without wrapping the unsigned counter.
        for (std::size_t k = n + 1; k-- > 0;) {
            const std::size_t r = match(si + k, ep + 1);
            if (r != kNoMatch) return r;
        }
        return kNoMatch;
    }

    // Tries the rest first and takes one more item only when that fails. On "<a>b>", "<.->" thus
    // ends at 3, where "<.*>" would end at 5.
    std::size_t shortest(std::size_t si, std::size_t pi, std::size_t ep) {
        for (;;) {
            const std::size_t r = match(si, ep + 1);
            if (r != kNoMatch) return r;
            if (!matchesAt(si, pi, ep)) return kNoMatch;
            ++si;
        }
    }

    std::size_t startCapture(std::size_t si, std::size_t pi) {
        // Pushed at the '(', so captures are numbered in the order they open. Popping on failure
        // gives the caller back the list it had, ready for another attempt.
        captures_.push_back({si, kOpen});
        const std::size_t r = match(si, pi);
        if (r == kNoMatch) captures_.pop_back();
        return r;
    }

    std::size_t endCapture(std::size_t si, std::size_t pi) {
        // The innermost capture still open; validation guarantees there is one.
        std::size_t open = captures_.size() - 1;
        while (captures_[open].length != kOpen)
            --open;
        // For "((a)b)" on "ab", index 1 closes first with length 1, then index 0 with length 2. An
        // index is used rather than a reference because the recursive call may push and so move
        // the vector's storage.
        captures_[open].length = si - captures_[open].begin;
        const std::size_t r = match(si, pi);
        // Opened again, since a repeat inside the capture may come back to this ')' at another
        // position.
        if (r == kNoMatch) captures_[open].length = kOpen;
        return r;
    }

    std::string_view s_, p_;
    std::vector<Pattern::Capture> captures_;
};

}  // namespace

Pattern::Pattern(std::string_view pattern) : source_(pattern) {
    anchored_ = !source_.empty() && source_[0] == '^';
    validate(source_, anchored_ ? 1 : 0);
}

std::optional<Pattern::Match> Pattern::matchAt(std::string_view text, std::size_t at) const {
    // A position equal to the text's size is allowed, since a pattern such as "a*" can match
    // nothing there.
    if (at > text.size()) return std::nullopt;
    Matcher m(text, std::string_view(source_).substr(anchored_ ? 1 : 0));
    const std::size_t end = m.match(at, 0);
    if (end == kNoMatch) return std::nullopt;
    return Match{at, end, m.captures()};
}

std::optional<Pattern::Match> Pattern::find(std::string_view text, std::size_t from) const {
    // The anchor ties the match to from, not to the start of the text: "^b" finds a match in "abc"
    // when from is 1.
    if (anchored_) return matchAt(text, from);
    for (std::size_t at = from; at <= text.size(); ++at) {
        if (auto m = matchAt(text, at)) return m;
    }
    return std::nullopt;
}

std::optional<Pattern::Match> find(std::string_view text, std::string_view pattern, std::size_t from) {
    return Pattern(pattern).find(text, from);
}

std::optional<std::vector<std::string>> match(std::string_view text, std::string_view pattern,
                                              std::size_t from) {
    // The temporary Pattern may go after this line, because a Match holds offsets into the text.
    const auto m = Pattern(pattern).find(text, from);
    if (!m) return std::nullopt;
    std::vector<std::string> out;
    if (m->captures.empty()) {
        out.emplace_back(text.substr(m->begin, m->end - m->begin));
    } else {
        for (const auto& c : m->captures)
            out.emplace_back(text.substr(c.begin, c.length));
    }
    return out;
}

namespace {

// The views point into text and are valid as long as it is. Without captures the whole match
// stands in as the first one, so "%1" in a replacement works then too.
std::vector<std::string_view> capturedTexts(std::string_view text, const Pattern::Match& m) {
    std::vector<std::string_view> out;
    if (m.captures.empty()) {
        out.push_back(text.substr(m.begin, m.end - m.begin));
    } else {
        for (const auto& c : m.captures)
            out.push_back(text.substr(c.begin, c.length));
    }
    return out;
}

// The substitution loop; `append` writes the replacement of one match.
template <class Append>
Substitution substitute(std::string_view text, const Pattern& p, std::optional<std::size_t> maxCount,
                        Append&& append) {
    Substitution out;
    std::size_t at = 0;
    // Each round moves at forward or leaves the loop. An empty match is followed by copying one
    // character: replacing "x*" by "-" in "ab" gives "-a-b-" and a count of 3. An anchored pattern
    // gets a single try.
    while (!maxCount || out.count < *maxCount) {
        const auto m = p.matchAt(text, at);
        if (m) {
            ++out.count;
            append(out.text, *m);
        }
        if (m && m->end > at) {
            at = m->end;
        } else if (at < text.size()) {
            out.text += text[at++];
        } else {
            break;
        }
        if (p.anchored()) break;
    }
    // Keeps the remainder when the count or the anchor ended the loop early; with a maxCount of 0
    // that is the whole text.
    if (at < text.size()) out.text += text.substr(at);
    return out;
}

}  // namespace

Substitution gsub(std::string_view text, std::string_view pattern,
                  const std::function<std::string(const std::vector<std::string_view>& captures)>& replace,
                  std::optional<std::size_t> maxCount) {
    return substitute(text, Pattern(pattern), maxCount, [&](std::string& out, const Pattern::Match& m) {
        out += replace(capturedTexts(text, m));
    });
}

Substitution gsub(std::string_view text, std::string_view pattern, std::string_view replacement,
                  std::optional<std::size_t> maxCount) {
    const Pattern p(pattern);
    // Checked before any match, so a bad replacement fails even where nothing matches.
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] != kEscape) continue;
        // A '%' at the very end yields '\0' here and is refused, so the loop that writes the
        // replacement can read the character after '%' without a bounds check.
        const char next = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
        if (next != kEscape && !std::isdigit(static_cast<unsigned char>(next))) {
            throw mv::Error("invalid use of '%' in replacement text: \"" + std::string(replacement) + "\"");
        }
        // Steps over the escaped character, so that in "%%1" the second '%' does not begin another
        // escape.
        ++i;
    }
    return substitute(text, p, maxCount, [&](std::string& out, const Pattern::Match& m) {
        const std::vector<std::string_view> captures = capturedTexts(text, m);
        for (std::size_t i = 0; i < replacement.size(); ++i) {
            if (replacement[i] != kEscape) {
                out += replacement[i];
                continue;
            }
            const char next = replacement[++i];
            if (next == kEscape) {
                out += kEscape;
            } else if (next == '0') {
                out += text.substr(m.begin, m.end - m.begin);
            } else {
                // Only the digits 1 to 9 reach this point, giving 0 to 8. The number of captures
                // is known per match, so "%2" with a single capture throws only once something
                // matches.
                const auto index = static_cast<std::size_t>(next - '1');
                if (index >= captures.size()) {
                    throw mv::Error(std::string("invalid capture index %") + next + " in replacement text");
                }
                out += captures[index];
            }
        }
    });
}

}  // namespace mvlibrary
