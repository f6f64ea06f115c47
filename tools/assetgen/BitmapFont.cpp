/*
 * Lays the glyphs of the canvas's pixel font out in one row and builds the JSON text that gives
 * each glyph's rectangle. Both sizes come from the same function, with every measure multiplied by
 * the scale. Nothing is written to disk here: the caller receives the paths, the image and the
 * text.
 */
#include "tools/assetgen/BitmapFont.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace assetgen {

namespace {

BitmapFontFile makeFont(int scale) {
    const std::string chars = Canvas::fontCharacters();
    // The sum counts the space as well, which the drawing loop skips, so the row ends with some
    // room to spare.
    int width = 1;
    for (char c : chars)
        width += Canvas::textWidth(std::string(1, c), scale) + scale;
    const int height = Canvas::textHeight(scale) + 2 * scale;
    const std::string stem = std::string("ZavruPixel") + (scale == 2 ? "@2x" : "");
    BitmapFontFile file{
        "assets/Fonts/" + stem + ".png", "assets/Fonts/" + stem + ".fnt.json", Canvas(width, height), {}};
    // White glyphs, so the text's fill colour tints them to any colour.
    const Color white{255, 255, 255, 255};
    // The ordered type keeps the glyphs in the order they are added, where plain json would sort
    // the keys.
    nlohmann::ordered_json glyphs = nlohmann::ordered_json::object();
    // Each glyph has a gap of one font pixel on every side, so sampling at its edge does not pick
    // up a neighbour.
    int x = scale;
    for (char c : chars) {
        if (c == ' ') continue;  // a space is the description's spaceWidth
        const int w = Canvas::textWidth(std::string(1, c), scale);
        file.image.text(std::string(1, c), x, scale, scale, white);
        const nlohmann::ordered_json rect = {x, scale, w, Canvas::textHeight(scale)};
        glyphs[std::string(1, c)] = rect;
        // Lower case points at the same rectangle, so it costs no space in the image.
        if (std::isupper(static_cast<unsigned char>(c)))
            glyphs[std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))))] = rect;
        x += w + scale;
    }
    // One glyph a line, so that a change reads well in a diff.
    std::string d = "{\n  \"image\": " + nlohmann::json(stem + ".png").dump() +
                    ",\n  \"lineHeight\": " + std::to_string(9 * scale) +
                    ",\n  \"charSpacing\": " + std::to_string(scale) +
                    ",\n  \"spaceWidth\": " + std::to_string(3 * scale) + ",\n  \"glyphs\": {\n";
    bool first = true;
    for (const auto& [key, rect] : glyphs.items()) {
        // dump() quotes and escapes the key.
        d += (first ? "    " : ",\n    ") + nlohmann::json(key).dump() + ": " + rect.dump();
        first = false;
    }
    file.description = d + "\n  }\n}\n";
    return file;
}

}  // namespace

std::vector<BitmapFontFile> bitmapFonts() {
    std::vector<BitmapFontFile> out;
    out.push_back(makeFont(1));
    out.push_back(makeFont(2));
    return out;
}

}  // namespace assetgen
