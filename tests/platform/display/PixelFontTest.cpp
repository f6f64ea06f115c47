// The game's pixel font as the player sees it: digits and the letters they resemble stay apart at
// the smallest size the screens use, and every size is drawn at its size at any window size.

#include "platform/app/Engine.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The smallest text size the screens give the pixel font, and the sizes of their text styles.
constexpr double kSmallestSize = 8;
constexpr double kStyleSizes[] = {8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 28};

struct PixelFont {
    std::string file;
    int grid = 0;
};

// The pixel font as the game's font table names it.
PixelFont gameFont() {
    std::ifstream in(ZAVRU_RESOURCE_DIR "/assets/Fonts/fonts.json");
    const auto table = nlohmann::json::parse(in);
    const auto& entry = table.at("minecraftia");
    return {std::string(ZAVRU_RESOURCE_DIR "/") + entry.at("file").get<std::string>(),
            entry.at("pixelGrid").get<int>()};
}

// An engine of that window size with the pixel font registered as the game registers it.
struct Window {
    explicit Window(int w, int h) : engine(options(w, h)) {
        const PixelFont font = gameFont();
        engine.fonts()->alias("pixel", font.file);
        engine.fonts()->setPixelGrid("pixel", font.grid);
    }
    static EngineOptions options(int w, int h) {
        EngineOptions o;
        o.pixelWidth = w;
        o.pixelHeight = h;
        return o;
    }

    // The lit pixels of `text` drawn at `size`, in a frame fixed to the text's corner: one string per
    // row, '#' where a pixel is more than half lit.
    std::vector<std::string> ink(const std::string& text, double size) {
        TextOptions o;
        o.text = text;
        o.font = "pixel";
        o.fontSize = size;
        o.x = 20;
        o.y = 20;
        auto shown = engine.display().newText(o);
        shown->anchorX = shown->anchorY = 0;
        engine.render();
        const ScreenMetrics m = engine.screen();
        const Bounds b = shown->contentBounds();
        const Point from = m.contentToPixels().apply({b.xMin, b.yMin});
        const Point to = m.contentToPixels().apply({b.xMax, b.yMax});
        const int x0 = static_cast<int>(from.x) - 3, y0 = static_cast<int>(from.y) - 3;
        std::vector<std::string> rows;
        for (int py = y0; py < static_cast<int>(to.y) + 3; ++py) {
            std::string row;
            for (int px = x0; px < static_cast<int>(to.x) + 3; ++px)
                row += ((engine.renderer().pixel(px, py) >> 24) & 0xff) > 127 ? '#' : '.';
            rows.push_back(row);
        }
        shown->removeSelf();
        return rows;
    }

    Engine engine;
};

int litCount(const std::vector<std::string>& rows) {
    int n = 0;
    for (const auto& r : rows)
        n += static_cast<int>(std::count(r.begin(), r.end(), '#'));
    return n;
}

// Pixels lit in one picture and not the other (both fixed to the text's corner).
int difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    int n = 0;
    for (std::size_t y = 0; y < std::max(a.size(), b.size()); ++y)
        for (std::size_t x = 0; x < std::max(y < a.size() ? a[y].size() : 0, y < b.size() ? b[y].size() : 0);
             ++x) {
            const bool litA = y < a.size() && x < a[y].size() && a[y][x] == '#';
            const bool litB = y < b.size() && x < b[y].size() && b[y][x] == '#';
            n += litA != litB;
        }
    return n;
}

std::string picture(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows)
        if (r.find('#') != std::string::npos) s += r + "\n";
    return s;
}

// Rows holding a lit pixel, from the first to the last.
int inkHeight(const std::vector<std::string>& rows) {
    int first = -1, last = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        if (rows[y].find('#') != std::string::npos) {
            if (first < 0) first = y;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// At 480 × 320 a unit is one pixel, so the smallest style is drawn 8 pixels high: there each digit
// must not be taken for the letter or sign it resembles.
TEST(PixelFont, DigitsAndTheLettersTheyResembleDifferAtTheSmallestSize) {
    Window window(480, 320);
    const std::vector<std::string> pairs[] = {{"0", "O"}, {"1", "l", "I"}, {"5", "S"}, {"8", "%", "B"},
                                              {"4", "q"}, {"9", "3", "g"}, {"6", "b"}, {"2", "Z"}};
    for (const auto& group : pairs)
        for (std::size_t i = 0; i < group.size(); ++i)
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                const auto a = window.ink(group[i], kSmallestSize), b = window.ink(group[j], kSmallestSize);
                ASSERT_GT(litCount(a), 4) << "'" << group[i] << "' draws nothing";
                // A clear margin for a glyph 7 pixels high: two whole pixels at least (the square
                // corners of a 5 against the round ones of an S, the foot of an l), and a tenth of
                // the smaller glyph.
                const int margin = std::max(2, std::min(litCount(a), litCount(b)) / 10);
                EXPECT_GE(difference(a, b), margin)
                    << "'" << group[i] << "' and '" << group[j] << "' look alike:\n"
                    << picture(a) << "\n"
                    << picture(b);
            }
}

// A capital's height is the font's capital height at the style's size, times the window's scale,
// within a tenth, at a window one unit a pixel, at two and at an odd size (2.4 pixels a unit).
TEST(PixelFont, EachStyleSizeIsDrawnAtItsSizeAtEveryWindowSize) {
    const PixelFont font = gameFont();
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* large = TTF_OpenFont(font.file.c_str(), 100 * font.grid);
    ASSERT_NE(large, nullptr) << TTF_GetError();
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    ASSERT_EQ(TTF_GlyphMetrics(large, 'H', &minX, &maxX, &minY, &maxY, &advance), 0);
    const double capHeight = maxY / (100.0 * font.grid);  // per unit of size
    TTF_CloseFont(large);
    TTF_Quit();
    for (const auto& [w, h] : {std::pair{480, 320}, std::pair{960, 640}, std::pair{1366, 768}}) {
        Window window(w, h);
        const double scale = window.engine.screen().scale;
        for (const double size : kStyleSizes) {
            const double expected = capHeight * size * scale;
            const int drawn = inkHeight(window.ink("H", size));
            EXPECT_NEAR(drawn, expected, std::max(1.0, 0.1 * expected))
                << "size " << size << " in a " << w << " x " << h << " window (" << scale << " px a unit)";
        }
    }
}
