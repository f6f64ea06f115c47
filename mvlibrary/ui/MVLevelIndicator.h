#pragma once
// The level indicator: a level shown as a line of markers, each showing an empty or a full image,
// the first ones up to the level full. One module object per engine ("mvlibrary.MVLevelIndicator").

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// One marker: its full image above its empty one, both at its origin.
class LevelMarker final : public platform::Group {
public:
    std::string_view typeName() const override { return "LevelMarker"; }
    std::shared_ptr<platform::DisplayObject> emptyImage, fullImage;
    void setFull(bool isFull);
};

class LevelIndicator final : public platform::Group {
public:
    std::string_view typeName() const override { return "LevelIndicator"; }
    std::vector<std::shared_ptr<LevelMarker>> markers;
    // Clamped to 0 … the number of markers: markers 1 to level full, the others empty.
    void setLevel(double level);
    int level() const { return level_; }

private:
    int level_ = 0;
};

class MVLevelIndicator final : public mv::Object {
public:
    explicit MVLevelIndicator(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVLevelIndicator"; }
    static std::shared_ptr<MVLevelIndicator> of(platform::Engine& engine);

    // `params` (may be null; completed in place): `levels`, a list of {emptyImage, fullImage} image
    // descriptions as the style factory's newImage takes them; `offset` {x, y, width, height}, the
    // step between markers, or with width/height the distance from the first to the last;
    // `initialLevel` (1).
    std::shared_ptr<LevelIndicator> newDiscreteIndicator(const mv::TablePtr& params);

private:
    platform::Engine& engine_;
    mv::TablePtr defaults_ = mv::record(
        {{"levels", mv::table()}, {"offset", mv::record({{"x", 0}, {"y", 0}})}, {"initialLevel", 1}});
};

}  // namespace mvlibrary
