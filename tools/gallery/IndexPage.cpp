// Page 1: the list of pages.

#include "game/common/MenuStyles/MenuStyles.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "tools/gallery/Gallery.h"

#include <string>

namespace gallery {

// Fills the page with a background, a heading and one text line for each entry of pages(), so a
// page added to that list shows up here without a change. The texts get no touch listeners here;
// the number keys do the opening. Everything is placed from the screen's centre x, 240 when the
// global is not set.
void buildIndexPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    auto white = mv::list({1, 1, 1, 1});
    auto heading =
        mv::record({{"font", "minecraftia"},
                    {"size", 16},
                    {"color", white},
                    {"shadowStyle",
                     mv::record({{"color", mv::list({0, 0, 0, 1})}, {"font", "minecraftia"}, {"size", 16}})},
                    {"shadowOffset", mv::record({{"x", 1}, {"y", 1}})}});
    auto entry = mv::record({{"font", "minecraftia"}, {"size", 10}, {"color", mv::list({0.85, 0.9, 1, 1})}});
    const double cx = engine.globals().number("centerX", 240);
    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));
    page.insert(style->newText(mv::record({{"style", heading}, {"label", "GALLERY"}, {"x", cx}, {"y", 30}})));
    // Two columns, so that every page fits on the screen.
    const auto& all = pages();
    // Rounds up, so an odd count leaves the spare entry in the left column: 17 pages would give 9
    // rows, entries 0 to 8 left and 9 to 16 right.
    const std::size_t rows = (all.size() + 1) / 2;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Page& p = all[i];
        // With cx 240 the columns start at x 70 and 250; of 17 entries, i = 9 would open the right
        // one at y 70.
        auto line = style->newText(mv::record({{"style", entry},
                                               {"label", std::to_string(p.number) + "  " + p.name},
                                               {"referencePoint", "centerLeft"},
                                               {"x", cx - 170 + (i < rows ? 0 : 180)},
                                               {"y", 70 + 18 * static_cast<double>(i % rows)}}));
        game::menuStyles::holdLettersToAnchor(*line);
        page.insert(line);
    }
}

}  // namespace gallery
