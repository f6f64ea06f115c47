/*
 * Works out which part of content space the whole screen covers, bars included, and publishes the
 * numbers as globals. When the module loads, it fits a 480 by 320 content area to the engine's
 * pixel size, derives the edges and centre, installs them, and keeps both records in its value.
 */
#include "mvlibrary/MVScreenDimensions.h"

#include "mvlibrary/MVDevices.h"
#include "platform/Engine.h"
#include "platform/Modules.h"

#include <algorithm>

namespace mvlib::screen {

ScreenInputs ScreenInputs::letterbox(double contentWidth, double contentHeight, double pixelWidth, double pixelHeight) {
    ScreenInputs in;
    in.contentWidth = contentWidth;
    in.contentHeight = contentHeight;
    in.centerX = contentWidth / 2;
    in.centerY = contentHeight / 2;
    // A size of zero or less would break the divisions below, so only the content size and centre
    // are filled in.
    if (contentWidth <= 0 || contentHeight <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return in;
    // The whole content area shows; the screen's longer side has bars beyond it.
    const double pixelsPerUnit = std::min(pixelWidth / contentWidth, pixelHeight / contentHeight);
    // The scale is content units per pixel. For 480 by 320 on 1136 by 640 pixels, pixelsPerUnit is
    // min(2.37, 2) = 2, the scale 0.5, originX -(568 - 480) / 2 = -44 and originY 0.
    in.contentScaleX = in.contentScaleY = 1 / pixelsPerUnit;
    in.originX = -(pixelWidth / pixelsPerUnit - contentWidth) / 2;
    in.originY = -(pixelHeight / pixelsPerUnit - contentHeight) / 2;
    return in;
}

ScreenDimensions computeScreenDimensions(const ScreenInputs& in, std::string_view model) {
    ScreenDimensions d;
    d.centerX = in.centerX;
    d.centerY = in.centerY;
    d.screenX = in.originX;
    d.screenY = in.originY;
    // The origin is zero or negative, so subtracting it twice adds both bars: 480 + 88 = 568, with
    // the right edge at -44 + 568 = 524.
    d.screenWidth = in.contentWidth - 2 * d.screenX;
    d.screenHeight = in.contentHeight - 2 * d.screenY;
    d.screenLeft = d.screenX;
    d.screenTop = d.screenY;
    d.screenRight = d.screenX + d.screenWidth;
    d.screenBottom = d.screenY + d.screenHeight;
    // Taken before the correction below, so contentHeight keeps the full height.
    d.contentWidth = d.screenWidth;
    d.contentHeight = d.screenHeight;
    if (model == kCorrectedModel) {
        d.screenHeight -= 10;
        d.screenBottom -= 10;
        // Half of the 10 units cut from the bottom, which keeps the centre in the middle: a height
        // of 320 becomes 310, and centre 160 becomes 155.
        d.centerY -= 5;
    }
    return d;
}

void installScreenDimensions(platform::Engine& engine, const ScreenInputs& in, const ScreenDimensions& d) {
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
    // Existing "MV" and "old" tables are reused so that their other entries survive.
    mv::TablePtr mvRecord = g.table("MV");
    if (!mvRecord) {
        mvRecord = mv::table();
        g.set("MV", mvRecord);
    }
    mv::TablePtr old = mvRecord->table("old");
    if (!old) {
        old = mv::table();
        mvRecord->set("old", old);
    }
    old->set("display", mv::record({{"contentWidth", in.contentWidth}, {"contentHeight", in.contentHeight}}));
}

ScreenInputs screenInputsOf(platform::Engine& engine) {
    return ScreenInputs::letterbox(480, 320, engine.options().pixelWidth, engine.options().pixelHeight);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVScreenDimensions", [](platform::Engine& engine) {
    const ScreenInputs inputs = screenInputsOf(engine);
    const ScreenDimensions d = computeScreenDimensions(inputs, devices::deviceProfileOf(engine).model);
    installScreenDimensions(engine, inputs, d);
    return mv::Value(std::make_shared<ScreenDimensionsModule>(inputs, d));
});
}  // namespace

}  // namespace mvlib::screen
