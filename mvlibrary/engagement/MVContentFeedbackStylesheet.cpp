// The style sheet of the five-star content: the dimming background, the two texts in the system font
// and the three button looks over the library's own sheet.

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <string>

namespace mvlibrary {

namespace {

// Registers a factory for a style table whose image sheet is named by a file path and whose frame
// info is named by a dotted module name, both derived from the library path. The screen size is
// read when the factory runs, so the background has the size of that moment. Two small lambdas
// build the text and button records.
const platform::RegisterModule registration(
    "mvlibrary.MVContents.MVContentFeedback.MVContentFeedbackStylesheet", [](platform::Engine& engine) {
        std::string folder = libPath(engine);
        // Done before the file name is added, so the dot of ".png" survives. A library path
        // "mvlibrary." gives "mvlibrary/MVAssets/..." here, while the info name below keeps its
        // dots.
        std::replace(folder.begin(), folder.end(), '.', '/');
        const std::string image = folder + "MVAssets/MVContentFeedback/MVContentFeedback-sheet.png";
        const std::string info = libPath(engine) + "MVAssets.MVContentFeedback.MVContentFeedback-sheet";
        const screen::ScreenDimensions screen = screen::currentScreen(engine);
        // Builds a new record at each call, so a change to the title's style leaves the stars'
        // style alone.
        const auto text = [] {
            return mv::record({{"font", "helvetica"}, {"size", 15}, {"color", mv::list({0, 0, 0, 1})}});
        };
        // The disabled button passes its pressed frame for both states, so only the label's alpha,
        // 1 or 0.75, tells them apart.
        const auto button = [&](const char* up, const char* down) {
            return mv::record({{"imageSheet", image},
                               {"sheetInfo", info},
                               {"defaultImage", up},
                               {"overImage", down},
                               {"font", "helvetica"},
                               {"fontSize", 15},
                               {"labelColor", mv::record({{"default", mv::list({0, 0, 0, 1})},
                                                          {"over", mv::list({0, 0, 0, 0.75})}})}});
        };
        return mv::Value(mv::record({
            {"imageSheet", image},
            {"sheetInfo", info},
            {"background", mv::record({{"Default", mv::record({{"color", mv::list({0, 0, 0, 0.75})},
                                                               {"width", screen.screenWidth},
                                                               {"height", screen.screenHeight}})}})},
            {"text", mv::record({{"Title", text()}, {"Stars", text()}})},
            {"button",
             mv::record({{"Later", button("bt_rategray_notpressed", "bt_rategray_pressed")},
                         {"ConfirmEnabled", button("bt_rateyellow_notpressed", "bt_rateyellow_pressed")},
                         {"ConfirmDisabled", button("bt_rategray_pressed", "bt_rategray_pressed")}})},
        }));
    });

}  // namespace

}  // namespace mvlibrary
