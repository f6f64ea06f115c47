/*
 * Packs frames into a sheet and paints them at the places found. The packer tracks free space as
 * overlapping maximal rectangles and retries with other orders, scoring rules and narrower gaps
 * until the frames fit. Call pack before render, because pack sets the frame positions and, where
 * it was 0, the sheet height that render reads.
 */
#include "tools/assetgen/Sheet.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <stdexcept>

namespace assetgen {

Frame frame(std::string name, int w, int h, Draw draw) {
    Frame f;
    f.name = std::move(name);
    f.width = w;
    f.height = h;
    f.draw = std::move(draw);
    return f;
}

Frame trimmed(std::string name, int w, int h, int sx, int sy, int sw, int sh, Draw draw) {
    Frame f = frame(std::move(name), w, h, std::move(draw));
    f.trimmed = true;
    f.sourceX = sx;
    f.sourceY = sy;
    f.sourceWidth = sw;
    f.sourceHeight = sh;
    return f;
}

Frame soft(Frame f) {
    f.soft = true;
    return f;
}

namespace {

// Covers x up to but not including x + w, and likewise for y, so rectangles that merely share an
// edge do not overlap.
struct Rect {
    int x, y, w, h;
};

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool contains(const Rect& a, const Rect& b) {
    return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Maximal-rectangles packing: the free space is kept as the set of largest empty rectangles.
class MaxRects {
public:
    MaxRects(int w, int h) { free_.push_back({0, 0, w, h}); }

    // Each free rectangle that is hit is replaced by up to four strips left, right, above and
    // below, each as long as the original. Taking 4 x 4 from the corner of a 10 x 10 leaves 6 x 10
    // and 10 x 6, which overlap on purpose.
    void occupy(const Rect& used) {
        std::vector<Rect> next;
        for (const Rect& f : free_) {
            if (!overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w)
                next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h)
                next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        free_.clear();
        // Strips lying inside another one add nothing and are dropped, which keeps the list short.
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (std::size_t j = 0; j < next.size() && !inside; ++j)
                inside = i != j && contains(next[j], next[i]) &&
                         !(contains(next[i], next[j]) && j > i);  // of two equal rectangles keep the first
            if (!inside) free_.push_back(next[i]);
        }
    }

    // heuristic 0: best short side fit, 1: bottom-left, 2: best area fit.
    bool find(int w, int h, int heuristic, Rect& out) const {
        // Lower scores win, the second score breaks ties, and on a full tie the earlier rectangle
        // stays.
        long best1 = LONG_MAX, best2 = LONG_MAX;
        bool found = false;
        for (const Rect& f : free_) {
            if (f.w < w || f.h < h) continue;
            long s1 = 0, s2 = 0;
            switch (heuristic) {
            case 0:
                s1 = std::min(f.w - w, f.h - h);
                s2 = std::max(f.w - w, f.h - h);
                break;
            case 1:
                s1 = f.y + h;
                s2 = f.x;
                break;
            default:
                s1 = static_cast<long>(f.w) * f.h - static_cast<long>(w) * h;
                s2 = std::min(f.w - w, f.h - h);
            }
            if (s1 < best1 || (s1 == best1 && s2 < best2)) {
                best1 = s1;
                best2 = s2;
                out = {f.x, f.y, w, h};
                found = true;
            }
        }
        return found;
    }

private:
    std::vector<Rect> free_;
};

bool tryPack(Sheet& sheet, int binHeight, int padding, int order, int heuristic) {
    // Bin and frames both grow by the padding, so gaps fall between frames but cost nothing at the
    // right and lower edges: two 50 wide frames with padding 2 need 104, the bin of a 102 wide
    // sheet.
    MaxRects bin(sheet.width + padding, binHeight + padding);
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < sheet.frames.size(); ++i) {
        const Frame& f = sheet.frames[i];
        // A frame with x of 0 or more already has its place; it is blocked out and left where it
        // is.
        if (f.x >= 0)
            bin.occupy({f.x, f.y, f.width + padding, f.height + padding});
        else
            todo.push_back(i);
    }
    auto key = [&](std::size_t i) {
        const Frame& f = sheet.frames[i];
        switch (order) {
        case 0:
            return std::make_pair(f.height, f.width);
        case 1:
            return std::make_pair(f.width * f.height, f.height);
        case 2:
            return std::make_pair(f.width, f.height);
        default:
            return std::make_pair(std::max(f.width, f.height), f.width * f.height);
        }
    };
    // Largest first. The stable sort keeps equal frames in sheet order, so the result is
    // repeatable.
    std::stable_sort(todo.begin(), todo.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
    if (order >= 4) {  // a fixed pseudo-random order: same on every run
        // The multiplier is odd, so orders 4 to 399 give a seed other than 0, on which the shifts
        // below would get stuck.
        std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(order);
        for (std::size_t i = todo.size(); i > 1; --i) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            std::swap(todo[i - 1], todo[seed % i]);
        }
    }
    // Places are collected here and written to the sheet only once all frames fit, so a failed try
    // leaves the sheet untouched for the next.
    std::vector<Rect> placed(sheet.frames.size(), Rect{-1, -1, 0, 0});
    for (std::size_t i : todo) {
        const Frame& f = sheet.frames[i];
        Rect r{};
        if (!bin.find(f.width + padding, f.height + padding, heuristic, r)) {
            return false;
        }
        bin.occupy(r);
        placed[i] = r;
    }
    for (std::size_t i : todo) {
        sheet.frames[i].x = placed[i].x;
        sheet.frames[i].y = placed[i].y;
    }
    return true;
}

}  // namespace

// Takes the first arrangement that fits, not the tightest. The gap is the outer loop, so 2 pixels
// are tried in 1200 ways before 1, and then 0, is allowed.
void pack(Sheet& sheet) {
    const bool freeHeight = sheet.height == 0;
    const int binHeight = freeHeight ? 8192 : sheet.height;
    for (int padding : {2, 1, 0})
        for (int order = 0; order < 400; ++order)
            for (int heuristic : {1, 0, 2})
                if (tryPack(sheet, binHeight, padding, order, heuristic)) {
                    if (freeHeight) {
                        int bottom = 0;
                        for (const Frame& f : sheet.frames)
                            bottom = std::max(bottom, f.y + f.height);
                        // Rounded up to an even height: 101 becomes 102.
                        sheet.height = bottom + (bottom % 2);
                    }
                    return;
                }
    throw std::runtime_error("the frames of " + sheet.name + " do not fit into its sheet");
}

Canvas renderFrame(const Frame& f) {
    Canvas c(f.width, f.height);
    f.draw(c);
    // Soft frames keep their alpha as drawn and get no outline.
    if (!f.soft) {
        c.hardenAlpha();
        c.outline();
    }
    return c;
}

Canvas render(const Sheet& sheet) {
    Canvas out(sheet.width, sheet.height);
    for (const Frame& f : sheet.frames)
        out.copy(renderFrame(f), f.x, f.y);
    return out;
}

}  // namespace assetgen
