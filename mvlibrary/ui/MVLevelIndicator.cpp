/*
 * Builds a row of markers from image descriptions and shows a whole-number level by switching each
 * marker between its two images. The module object completes the options, asks the style factory
 * for the images and places the markers, then hands over an indicator that keeps no link to it.
 * From then on setLevel alone decides which markers are full.
 */
#include "mvlibrary/ui/MVLevelIndicator.h"

#include "mvlibrary/core/MVRequire.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <cmath>

namespace mvlibrary {

void LevelMarker::setFull(bool isFull) {
    if (fullImage) fullImage->isVisible = isFull;
    if (emptyImage) emptyImage->isVisible = !isFull;
}

void LevelIndicator::setLevel(double level) {
    const double n = static_cast<double>(markers.size());
    // Clamped before rounding down, so the result stays within the marker count: with 5 markers,
    // 2.7 gives 2 and fills indexes 0 and 1, while 9 gives 5.
    level_ = static_cast<int>(std::floor(std::clamp(level, 0.0, n)));
    for (std::size_t i = 0; i < markers.size(); ++i)
        markers[i]->setFull(static_cast<int>(i) < level_);
}

std::shared_ptr<MVLevelIndicator> MVLevelIndicator::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLevelIndicator").as<MVLevelIndicator>();
}

std::shared_ptr<LevelIndicator> MVLevelIndicator::newDiscreteIndicator(const mv::TablePtr& given) {
    const mv::TablePtr params = table::insertDefaultKeys(given ? given : mv::table(), defaults_);
    const mv::TablePtr levels = params->table("levels");
    const mv::TablePtr offset = params->table("offset");
    const std::size_t n = levels ? levels->length() : 0;
    // n markers have n - 1 gaps, so a width of 100 over 5 markers gives steps of 25. The minimum
    // of 1 avoids a division by zero for a single marker, which stands at 0 whatever the step.
    const double spans = std::max(1.0, static_cast<double>(n) - 1);
    const double stepX = offset && offset->get("width").isNumber() ? offset->number("width") / spans
                                                                   : (offset ? offset->number("x") : 0);
    const double stepY = offset && offset->get("height").isNumber() ? offset->number("height") / spans
                                                                    : (offset ? offset->number("y") : 0);
    auto indicator = std::make_shared<LevelIndicator>();
    const auto style = MVStyle::of(engine_);
    for (std::size_t i = 0; i < n; ++i) {
        const mv::TablePtr entry = levels->items()[i].tableOr(nullptr);
        auto marker = std::make_shared<LevelMarker>();
        indicator->insert(marker);
        if (entry && style) {
            // Each marker builds its own images, also when every entry shares one description.
            if ((marker->emptyImage = style->newImage(entry->get("emptyImage"))))
                marker->insert(marker->emptyImage);
            if ((marker->fullImage = style->newImage(entry->get("fullImage"))))
                marker->insert(marker->fullImage);
            for (const auto& image : {marker->emptyImage, marker->fullImage})
                if (image) image->x = image->y = 0;
        }
        marker->x = static_cast<double>(i) * stepX;
        marker->y = static_cast<double>(i) * stepY;
        indicator->markers.push_back(marker);
    }
    // Set after the loop because setLevel clamps to the number of markers present; before it,
    // every level would become 0.
    indicator->setLevel(params->number("initialLevel", 1));
    return indicator;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVLevelIndicator", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVLevelIndicator>(engine));
});
}  // namespace

}  // namespace mvlibrary
