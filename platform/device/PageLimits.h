#pragma once
// What one served web page, or one served picture, may cost the program. Pages come from a host, so
// a page that is too deep, too large, too slow or too hungry is refused as a failed load rather than
// allowed to crash or stall the game. The pictures of the ad networks are held to the same sizes.

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct PageLimits {
    // Wall-clock time of one layout or drawing, in the renderer process; it is killed past it.
    int timeMs = 3000;
    // Address space of the renderer process.
    std::size_t memoryBytes = std::size_t{512} << 20;
    // Elements nested in one another, and tables nested in one another (table layout grows
    // exponentially with it).
    int maxDepth = 128;
    int maxTableDepth = 8;
    // Elements of one page.
    std::size_t maxElements = 10000;
    // The largest colspan or rowspan.
    long maxSpan = 1000;
    // The pixels of all the pictures one page decodes, together.
    std::uint64_t maxPicturePixels = std::uint64_t{2048} * 2048 * 2;
    // The largest picture along each side.
    int maxPictureSide = 4096;
};

// The picture size a PNG or JPEG file declares in its header, read before decoding so that a small
// file claiming a huge picture is refused before its pixels are allocated. {0, 0} when none is found.
std::pair<long, long> declaredPictureSize(std::string_view bytes);

// Why a page's markup is beyond the limits (its depth, its element count, a span); empty when it is
// within them. A cheap pass over the text, before any parser builds a tree of it.
std::string markupOverLimits(std::string_view html, const PageLimits& limits);

// A PNG or JPEG picture decoded into ARGB8888 (straight alpha); null when it is neither, or declares
// a size beyond `maxSide` along a side or `maxPixels` in all.
// Safe to call on any thread.
using Picture = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
Picture decodePicture(std::string_view bytes, int maxSide, std::uint64_t maxPixels);

}  // namespace platform
