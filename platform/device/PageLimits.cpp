/*
 * Checks page markup and pictures against size limits before the costly work on them is done.
 * markupOverLimits() makes one pass over the HTML without building a tree, keeping a stack of open
 * element names, and returns a phrase for the first limit exceeded or an empty string.
 * decodePicture() takes the size that declaredPictureSize() reads from the header, refuses what
 * does not fit, and only then lets SDL_image decode. No state is kept between calls.
 */
#include "platform/device/PageLimits.h"

#include "platform/core/AsciiCase.h"

#include <SDL_image.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace platform {
namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](std::string_view n) { return equalsIgnoringCase(name, n); });
}

std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    // Adding on the left instead of subtracting on the right matters: sizes are unsigned, and a
    // text shorter than the word would wrap round to a huge bound.
    for (std::size_t i = from; i + what.size() <= text.size(); ++i)
        if (equalsIgnoringCase(text.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

// The value of a number attribute ("colspan", "rowspan") of a tag's text; -1 when it has none.
long numberAttribute(std::string_view tag, std::string_view name) {
    std::size_t at = 0;
    while ((at = findNoCase(tag, name, at)) != std::string_view::npos) {
        // The name must follow white space or a closing quote, so the tail of "data-colspan" is
        // not mistaken for the attribute.
        const bool startsName = at > 0 && (std::isspace(static_cast<unsigned char>(tag[at - 1])) != 0 ||
                                           tag[at - 1] == '"' || tag[at - 1] == '\'');
        std::size_t i = at + name.size();
        // Moving past the match before any continue guarantees that the search advances.
        at = i;
        if (!startsName) continue;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() &&
               (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '"' || tag[i] == '\''))
            ++i;
        // A value without leading digits, such as colspan="" or "-5", gives 0 rather than -1. The
        // first occurrence that has "=" decides, and later duplicates are not read.
        long value = 0;
        for (; i < tag.size() && std::isdigit(static_cast<unsigned char>(tag[i])); ++i)
            value = std::min(value * 10 + (tag[i] - '0'), 1L << 40);
        return value;
    }
    return -1;
}

}  // namespace

std::pair<long, long> declaredPictureSize(std::string_view b) {
    const auto byte = [&b](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    // Both formats store numbers high byte first: bytes 01 40 give 256 + 64 = 320.
    const auto be16 = [&](std::size_t i) { return (long{byte(i)} << 8) | byte(i + 1); };
    // The PNG signature takes 8 bytes, then come the chunk's length and "IHDR", so width lies at
    // 16 to 19 and height at 20 to 23; hence the minimum of 24.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0)
        return {(be16(16) << 16) | be16(18), (be16(20) << 16) | be16(22)};
    // JPEG: walk the segments up to a start-of-frame marker.
    std::size_t i = 2;
    // The bound covers the furthest read below, the width's second byte at i + 8.
    while (i + 9 < b.size()) {
        if (byte(i) != 0xFF) return {0, 0};
        const unsigned char marker = byte(i + 1);
        // Extra 0xFF bytes may pad the space before a marker, so they are skipped singly.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // C4, C8 and CC lie in the start-of-frame range but carry no frame size. The frame stores
        // height before width, so the offsets appear swapped here.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {be16(i + 7), be16(i + 5)};
        // A segment's length includes its own two bytes but not the marker's: length 16 moves on
        // by 18. Even a length of 0 advances by 2, so the walk ends.
        i += 2 + static_cast<std::size_t>(be16(i + 2));
    }
    return {0, 0};
}

std::string markupOverLimits(std::string_view html, const PageLimits& limits) {
    // The names are views into html, so nothing is copied and they are valid only as long as its
    // text.
    std::vector<std::string_view> open;
    std::size_t elements = 0;
    int tables = 0;
    // All removals go through here so that the table count stays in step with the stack, which
    // must not be empty.
    const auto pop = [&] {
        if (equalsIgnoringCase(open.back(), "table")) --tables;
        open.pop_back();
    };
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", i + 4);
            if (end == std::string_view::npos) break;
            i = end + 3;
            continue;
        }
        const bool closing = i + 1 < html.size() && html[i + 1] == '/';
        std::size_t nameStart = i + (closing ? 2 : 1), nameEnd = nameStart;
        while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) != 0))
            ++nameEnd;
        // A "<" without a letter or digit after it starts no element, as in "a < b" or
        // "<!doctype"; the scan resumes one character on.
        if (nameEnd == nameStart) {
            ++i;
            continue;
        }
        const std::size_t tagEnd = html.find('>', nameEnd);
        const std::string_view name = html.substr(nameStart, nameEnd - nameStart);
        const std::string_view tag =
            html.substr(nameEnd, (tagEnd == std::string_view::npos ? html.size() : tagEnd) - nameEnd);
        i = tagEnd == std::string_view::npos ? html.size() : tagEnd + 1;
        if (closing) {
            // An end tag closes the nearest open element of its name and all inside it.
            for (std::size_t k = open.size(); k-- > 0;)
                if (equalsIgnoringCase(open[k], name)) {
                    // With table, tr and td open, "</table>" removes all three. An end tag that
                    // matches nothing leaves the stack alone.
                    while (open.size() > k)
                        pop();
                    break;
                }
            continue;
        }
        // Only start tags are counted, and reaching the limit is still allowed: with a limit of
        // 100, the 101st is reported.
        if (++elements > limits.maxElements)
            return "more than " + std::to_string(limits.maxElements) + " elements";
        for (const std::string_view span : {std::string_view("colspan"), std::string_view("rowspan")})
            if (numberAttribute(tag, span) > limits.maxSpan)
                return std::string(span) + " beyond " + std::to_string(limits.maxSpan);
        // Text that is not markup: up to its own end tag.
        if (isOneOf(name, {"script", "style", "textarea", "title", "xmp", "noscript"})) {
            // The scan resumes at the end tag itself, which then matches nothing because these
            // elements are never put on the stack.
            const std::size_t end = findNoCase(html, std::string("</") + std::string(name), i);
            i = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        if (isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                           "param", "source", "track", "wbr"}) ||
            (!tag.empty() && tag.back() == '/'))
            continue;
        // Elements that an element of their kind closes: a run of them does not nest.
        if (isOneOf(name, {"tr", "td", "th"}))
            while (!open.empty() && isOneOf(open.back(), {"td", "th"}))
                pop();
        // Any open cell is gone by now, so a new "tr" finds the previous one innermost and
        // replaces it. Rows written without end tags thus stay at table, tr, td, three deep,
        // however many there are.
        if (!open.empty() && isOneOf(name, {"p", "li", "dt", "dd", "option", "tr"}) &&
            equalsIgnoringCase(name, open.back()))
            pop();
        open.push_back(name);
        if (equalsIgnoringCase(name, "table") && ++tables > limits.maxTableDepth)
            return "tables nested deeper than " + std::to_string(limits.maxTableDepth);
        if (open.size() > static_cast<std::size_t>(limits.maxDepth))
            return "elements nested deeper than " + std::to_string(limits.maxDepth);
    }
    return {};
}

Picture decodePicture(std::string_view bytes, int maxSide, std::uint64_t maxPixels) {
    Picture none(nullptr, SDL_FreeSurface);
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return none;
    // The stream reads the caller's bytes in place, so they must stay alive until it is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return none;
    const bool png = IMG_isPNG(rw) != 0, jpeg = IMG_isJPG(rw) != 0;
    const auto [w, h] = declaredPictureSize(bytes);
    // Both sides and the area are bounded, since two acceptable sides can still multiply to too
    // many pixels; the product is taken in 64 bits.
    const auto fits = [&](long pw, long ph) {
        return pw > 0 && ph > 0 && pw <= maxSide && ph <= maxSide &&
               static_cast<std::uint64_t>(pw) * static_cast<std::uint64_t>(ph) <= maxPixels;
    };
    // Refusing on the declared size comes before decoding, so no pixel memory is allocated for an
    // oversized picture.
    if ((!png && !jpeg) || !fits(w, h)) {
        SDL_RWclose(rw);
        return none;
    }
    SDL_Surface* decoded = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) return none;
    SDL_Surface* argb = nullptr;
    // The decoder's own result is measured again, as it need not agree with the header walk. If it
    // does not fit or the conversion fails, argb stays null and the caller gets an empty Picture.
    if (fits(decoded->w, decoded->h)) argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    return Picture(argb, SDL_FreeSurface);
}

}  // namespace platform
