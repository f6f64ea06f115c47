#pragma once
// Small pictures for the sheet, sprite, fill and mask tests, written to a test's own folder.

#include "platform/app/Engine.h"
#include "platform/display/Renderer.h"
#include "support/TempDir.h"

#include <SDL_image.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace fixtures {

namespace fs = std::filesystem;

// 0xRRGGBB of a pixel read back as 0xRRGGBBAA.
inline std::uint32_t rgb(std::uint32_t rgba) {
    return rgba >> 8;
}
inline int red(std::uint32_t rgba) {
    return static_cast<int>(rgba >> 24);
}
inline int green(std::uint32_t rgba) {
    return static_cast<int>((rgba >> 16) & 0xff);
}
inline int blue(std::uint32_t rgba) {
    return static_cast<int>((rgba >> 8) & 0xff);
}

// A picture of w × h pixels whose colour at (x, y) is colour(x, y) as 0xAARRGGBB.
inline std::string writePng(const fs::path& path, int w, int h,
                            const std::function<std::uint32_t(int, int)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = colour(x, y);
    }
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
    return path.string();
}

inline constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                               kYellow = 0xffffff00, kCyan = 0xff00ffff, kMagenta = 0xffff00ff,
                               kWhite = 0xffffffff, kClear = 0;

// The test sheet, 48 × 8 pixels:
//   1  red 8 × 8 at (0, 0)
//   2  green 12 × 6 at (8, 0), trimmed: at (2, 4) inside an untrimmed 16 × 10
//   3–6  blue, yellow, cyan, magenta 4 × 4 at (20, 0), (24, 0), (28, 0), (32, 0)
//   7  white 8 × 4 at (36, 0)
inline std::string writeSheetPng(const fs::path& dir) {
    return writePng(dir / "sheet.png", 48, 8, [](int x, int y) -> std::uint32_t {
        if (x < 8) return kRed;
        if (x < 20) return y < 6 ? kGreen : kClear;
        if (y >= 4) return kClear;
        if (x < 24) return kBlue;
        if (x < 28) return kYellow;
        if (x < 32) return kCyan;
        if (x < 36) return kMagenta;
        if (x < 44) return kWhite;
        return kClear;
    });
}

inline mv::TablePtr frame(double x, double y, double w, double h) {
    return mv::record({{"x", x}, {"y", y}, {"width", w}, {"height", h}});
}

inline mv::TablePtr sheetRecord() {
    auto trimmed = frame(8, 0, 12, 6);
    trimmed->set("sourceX", 2);
    trimmed->set("sourceY", 4);
    trimmed->set("sourceWidth", 16);
    trimmed->set("sourceHeight", 10);
    auto frames = mv::list({frame(0, 0, 8, 8), trimmed, frame(20, 0, 4, 4), frame(24, 0, 4, 4),
                            frame(28, 0, 4, 4), frame(32, 0, 4, 4), frame(36, 0, 8, 4)});
    return mv::record({{"frames", frames}, {"sheetContentWidth", 48}, {"sheetContentHeight", 8}});
}

// A temporary folder per test, removed afterwards.
class DisplayTest : public ::testing::Test {
protected:
    // The pixel under a content point (960 × 640 picture: 2 pixels per unit, no bars).
    std::uint32_t at(platform::Engine& engine, double cx, double cy) {
        return engine.renderer().pixel(static_cast<int>(cx * 2), static_cast<int>(cy * 2));
    }

    testing_support::TempDir temp;
    fs::path dir{temp.path()};
};

}  // namespace fixtures
