#pragma once
// The menu backgrounds: the tiled pattern behind the settings, tutorial, pre-game and item screens
// (BackgroundMenus, "Screens.BackgroundMenus"), the banded sky of the home screen and the results
// (BackgroundSky, "Screens.BackgroundSky"), the two endless lanes of clouds drifting left across it
// (ScrollingClouds, "Screens.ScrollingClouds") and a row of on/off markers (BulletsIndicator,
// "Screens.BulletsIndicator"). Also the image of a named frame of a sheet, which every screen uses.
//
// The pattern and the sky are one unit wider and taller than the screen, so no seam shows on any
// letterbox; the pattern's tile is always 80 units (64 at the art scale), so a wider screen shows
// more copies, not larger ones. The clouds' lanes are computed once per engine, from the screen of
// their first use; each lane always carries two clouds 1.5 screen widths apart, crossing three screen
// widths in 12 s, and a stopped group is empty.

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace game {

// A new image of frame `name` from the sheet image `imageSheet` described by the module `sheetInfo`,
// not inserted; stops (the style factory's error) when the frame is missing.
std::shared_ptr<platform::DisplayObject> frameImage(platform::Engine& engine, const std::string& imageSheet,
                                                    const std::string& sheetInfo, const std::string& name);

namespace BackgroundMenus {
std::shared_ptr<platform::Rect> create(platform::Engine& engine);
}

namespace BackgroundSky {
// Band heights out of 311, top first.
inline constexpr double kBandShares[] = {99, 29, 59, 26, 98};
std::shared_ptr<platform::Group> create(platform::Engine& engine);
}  // namespace BackgroundSky

class ScrollingClouds final : public platform::Group, public mvlibrary::GameObject {
public:
    std::string_view typeName() const override { return "ScrollingClouds"; }
    struct Lane {
        double entryX = 0, y = 0;
    };
    struct Lanes {
        Lane lane[2];
        double distance = 0;        // leftwards
        double travelTime = 12000;  // ms, linear
    };
    // The lanes of this engine, computed on the first call.
    static const Lanes& lanes(platform::Engine& engine);

    // With the two initial clouds half way along their lanes; not started.
    static std::shared_ptr<ScrollingClouds> create(platform::Engine& engine);

    void spawnCloud(int lane);
    std::shared_ptr<platform::DisplayObject> initialCloud[2];

    explicit ScrollingClouds(platform::Engine& engine) : engine_(engine) {}

private:
    void start();
    std::shared_ptr<platform::DisplayObject> newCloud(double x, double y);
    platform::Engine& engine_;
};

class BulletsIndicator final : public platform::Group {
public:
    std::string_view typeName() const override { return "BulletsIndicator"; }
    struct Params {
        int bulletsCount = 0;
        // index -> a sprite with the sequences "on" and "off"
        std::function<std::shared_ptr<platform::DisplayObject>(int index)> bulletForIndex;
        double x = 0, y = 0;
        std::optional<double> width, height;
        int initialIndex = 1;
    };
    static std::shared_ptr<BulletsIndicator> create(const Params& params);
    // Markers 1..index show "on", the others "off".
    void setIndex(int index);
    std::vector<std::shared_ptr<platform::DisplayObject>> bullets;
};

}  // namespace game
