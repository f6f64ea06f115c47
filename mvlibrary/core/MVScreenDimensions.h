#pragma once
// The screen metrics every screen lays out by: the visible area in content units, with a fixed
// correction for one tablet model. Loading the module sets the globals centerX, centerY, screenX,
// screenY, screenWidth, screenHeight, screenLeft, screenTop, screenRight, screenBottom, makes the
// engine's content size the visible size and keeps the one it replaces in MV.old.display.

#include "platform/core/Value.h"
#include "platform/display/Renderer.h"

#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary::screen {

// What the display reports of the content area and the screen around it.
struct ScreenInputs {
    double contentWidth = 480, contentHeight = 320;
    double centerX = 240, centerY = 160;          // the content area's centre
    double originX = 0, originY = 0;              // content coordinates of the screen's top-left corner
    double contentScaleX = 1, contentScaleY = 1;  // content units per device pixel

    // What the renderer reports of where the content area lies in the picture.
    static ScreenInputs fromMetrics(const platform::ScreenMetrics& metrics);
    // A content area letterboxed and centred in a screen of that many pixels.
    static ScreenInputs letterbox(double contentWidth, double contentHeight, double pixelWidth,
                                  double pixelHeight);
};

struct ScreenDimensions {
    double centerX = 0, centerY = 0;
    double screenX = 0, screenY = 0;
    double screenWidth = 0, screenHeight = 0;
    double screenLeft = 0, screenTop = 0, screenRight = 0, screenBottom = 0;
    // What the platform's content width and height read from now on: the visible size, without the
    // model correction.
    double contentWidth = 0, contentHeight = 0;
};

// The model whose height is corrected: 10 units less height, 5 less centre.
inline constexpr std::string_view kCorrectedModel = "Kindle Fire";

ScreenDimensions computeScreenDimensions(const ScreenInputs& inputs, std::string_view model);

// Sets the screen globals, overwrites the engine's content size with the visible size and keeps the
// size it replaces in MV.old.display (creating MV and MV.old when missing).
void installScreenDimensions(platform::Engine& engine, const ScreenDimensions& d);

// The screen metrics as the globals hold them (installScreenDimensions wrote them), or as they would be
// computed when the module has not been loaded.
ScreenDimensions currentScreen(platform::Engine& engine);

// The content area and screen of this engine: a letterboxed 480 x 320 content area in the window's pixels.
ScreenInputs screenInputsOf(platform::Engine& engine);

// The module's value.
class ScreenDimensionsModule final : public mv::Object {
public:
    ScreenDimensionsModule(const ScreenInputs& inputs, const ScreenDimensions& d)
        : inputs_(inputs), dimensions_(d) {}
    std::string_view typeName() const override { return "MVScreenDimensions"; }
    const ScreenInputs& inputs() const { return inputs_; }
    const ScreenDimensions& dimensions() const { return dimensions_; }

private:
    ScreenInputs inputs_;
    ScreenDimensions dimensions_;
};

}  // namespace mvlibrary::screen
