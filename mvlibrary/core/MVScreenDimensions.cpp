/*
 * Works out which part of the content coordinates is visible on the screen and publishes it to the
 * rest of the program. Loading the module runs the whole path once: the renderer's metrics become
 * ScreenInputs, computeScreenDimensions turns these and the device model into edges and sizes, and
 * installScreenDimensions writes them to the globals and the display factory. Later readers call
 * currentScreen, which takes the globals when they are set and otherwise computes the values
 * without installing them.
 */
#include "mvlibrary/core/MVScreenDimensions.h"

#include "mvlibrary/core/MVDevices.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>

namespace mvlibrary::screen {

ScreenInputs ScreenInputs::fromMetrics(const platform::ScreenMetrics& m) {
    ScreenInputs in;
    in.contentWidth = m.contentWidth;
    in.contentHeight = m.contentHeight;
    in.centerX = m.contentWidth / 2;
    in.centerY = m.contentHeight / 2;
    // The metrics' scale is in pixels per content unit, so its reciprocal is needed here: a scale
    // of 2 gives 0.5 units per pixel.
    in.contentScaleX = in.contentScaleY = 1 / m.scale;
    in.originX = m.originX;
    in.originY = m.originY;
    return in;
}

ScreenInputs ScreenInputs::letterbox(double contentWidth, double contentHeight, double pixelWidth,
                                     double pixelHeight) {
    // Sizes of zero or less are kept away from the fit and from the division by the scale in
    // fromMetrics; the result then has the default origin 0 and scale 1.
    if (contentWidth <= 0 || contentHeight <= 0 || pixelWidth <= 0 || pixelHeight <= 0) {
        ScreenInputs in;
        in.contentWidth = contentWidth;
        in.contentHeight = contentHeight;
        in.centerX = contentWidth / 2;
        in.centerY = contentHeight / 2;
        return in;
    }
    return fromMetrics(platform::ScreenMetrics::fit(
        static_cast<int>(pixelWidth), static_cast<int>(pixelHeight), contentWidth, contentHeight));
}

// The origin is negative where the screen reaches beyond the content area, so subtracting it twice
// widens the size by both margins. Content of 480 x 320 with originY -20 gives height 360, top -20
// and bottom 340. For the corrected model these become height 350 and bottom 330, and centerY goes
// from 160 to 155, while contentHeight, copied before the correction, stays 360.
ScreenDimensions computeScreenDimensions(const ScreenInputs& in, std::string_view model) {
    ScreenDimensions d;
    d.centerX = in.centerX;
    d.centerY = in.centerY;
    d.screenX = in.originX;
    d.screenY = in.originY;
    d.screenWidth = in.contentWidth - 2 * d.screenX;
    d.screenHeight = in.contentHeight - 2 * d.screenY;
    d.screenLeft = d.screenX;
    d.screenTop = d.screenY;
    d.screenRight = d.screenX + d.screenWidth;
    d.screenBottom = d.screenY + d.screenHeight;
    d.contentWidth = d.screenWidth;
    d.contentHeight = d.screenHeight;
    if (model == kCorrectedModel) {
        d.screenHeight -= 10;
        d.screenBottom -= 10;
        d.centerY -= 5;
    }
    return d;
}

ScreenDimensions currentScreen(platform::Engine& engine) {
    const mv::Table& g = engine.globals();
    // screenWidth alone stands for the whole set, so code that sets these globals must set them
    // all together, as installScreenDimensions does.
    if (!g.get("screenWidth").isNumber()) {
        return computeScreenDimensions(screenInputsOf(engine), devices::deviceProfileOf(engine).model);
    }
    ScreenDimensions d;
    d.centerX = g.number("centerX");
    d.centerY = g.number("centerY");
    d.screenX = g.number("screenX");
    d.screenY = g.number("screenY");
    d.screenWidth = g.number("screenWidth");
    d.screenHeight = g.number("screenHeight");
    d.screenLeft = g.number("screenLeft");
    d.screenTop = g.number("screenTop");
    d.screenRight = g.number("screenRight");
    d.screenBottom = g.number("screenBottom");
    d.contentWidth = d.screenWidth;
    d.contentHeight = d.screenHeight;
    return d;
}

void installScreenDimensions(platform::Engine& engine, const ScreenDimensions& d) {
    mv::Table& g = engine.globals();
    g.set("centerX", d.centerX);
    g.set("centerY", d.centerY);
    g.set("screenX", d.screenX);
    g.set("screenY", d.screenY);
    g.set("screenWidth", d.screenWidth);
    g.set("screenHeight", d.screenHeight);
    g.set("screenLeft", d.screenLeft);
    g.set("screenTop", d.screenTop);
    g.set("screenRight", d.screenRight);
    g.set("screenBottom", d.screenBottom);
    // From here every reader of the engine's content size gets the visible size; the size it
    // replaces stays readable.
    platform::DisplayFactory& display = engine.display();
    // The old size must be read here, before the two assignments below overwrite it.
    savedEngineFunctions(engine)->set("display", mv::record({{"contentWidth", display.contentWidth},
                                                             {"contentHeight", display.contentHeight}}));
    display.contentWidth = d.contentWidth;
    display.contentHeight = d.contentHeight;
}

ScreenInputs screenInputsOf(platform::Engine& engine) {
    return ScreenInputs::fromMetrics(engine.screen());
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVScreenDimensions", [](platform::Engine& engine) {
    const ScreenInputs inputs = screenInputsOf(engine);
    const ScreenDimensions d = computeScreenDimensions(inputs, devices::deviceProfileOf(engine).model);
    installScreenDimensions(engine, d);
    return mv::Value(std::make_shared<ScreenDimensionsModule>(inputs, d));
});
}  // namespace

}  // namespace mvlibrary::screen
