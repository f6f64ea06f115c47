// The image builders of the style factory: sheet and file images, tiled images and sprites,
// gradients and backgrounds.

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/core/MVUtil.h"
#include "mvlibrary/media/MVUtilImages.h"
#include "mvlibrary/ui/MVStyle.h"
#include "platform/app/Engine.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Fills.h"

#include <string>
#include <tuple>

namespace mvlibrary {

using util::injectiveToString;

// ---------------------------------------------------------------------------------- tiled images

void TiledImage::setFillColor(double r, double g, double b, double a) {
    // `images` is the flat list that tileLine fills for every row, so the colour reaches each tile
    // without walking the nested groups.
    for (const auto& tile : images)
        tile->setFillColor(r, g, b, a);
}

void TiledSprite::play() {
    // The list holds general display objects, so the cast picks out the sprites and passes over
    // other tiles.
    for (const auto& tile : images)
        if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(tile)) sprite->play();
}

void TiledSprite::pause() {
    for (const auto& tile : images)
        if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(tile)) sprite->pause();
}

void TiledSprite::setSequence(const std::string& name) {
    for (const auto& tile : images)
        if (auto sprite = std::dynamic_pointer_cast<platform::Sprite>(tile)) sprite->setSequence(name);
}

// ---------------------------------------------------------------------------------------- images

std::optional<std::pair<double, double>> MVStyle::getImageSize(const mv::Value& ref) {
    // Finds a size without building the image. That is why a function gives nothing here: its size
    // could only be known by calling it.
    if (!ref.isTable()) return std::nullopt;
    const mv::Table& r = *ref.table();
    // The record's own size counts only when both numbers are present; with just one of them the
    // sheet description is asked for both.
    const auto w = style::number(r, "width"), h = style::number(r, "height");
    if (w && h) return std::make_pair(*w, *h);
    const mv::Value info = r.get("sheetInfo"), name = r.get("name");
    if (info.isNil() || name.isNil()) return std::nullopt;
    return util::imageFromImageSheetSize(engine_, info, name.isString() ? name.string() : name.toString());
}

std::pair<std::shared_ptr<platform::ImageSheet>, mv::Value> MVStyle::openSheet(const std::string& path,
                                                                               const mv::Value& info) {
    // Every bullet, pickup and cloud is a frame of a few sheets: after the first image of a sheet, the
    // sheet and its description are found here without asking the loader and the cache again.
    if (info.isString()) {
        // Only a description given as a string can be matched, because the pair of path and string
        // is the key. With any other `info` the sheet is opened anew on each call.
        for (const OpenedSheet& o : opened_) {
            if (o.path != path || o.info != info.string()) continue;
            // The list holds weak references, so it does not keep a sheet in memory. Both the
            // sheet and its description must still be alive; if either is gone, the pair is opened
            // again.
            auto sheet = o.sheet.lock();
            auto description = o.description.lock();
            if (sheet && description) return {sheet, mv::Value(description)};
        }
    }
    const util::SheetWithInfo opened = util::newImageSheet(engine_, path, info);
    if (info.isString() && opened.info) {
        // Dead entries and an older entry for the same pair are removed before the new one is
        // added, so a pair appears at most once and released sheets do not pile up.
        std::erase_if(opened_, [&](const OpenedSheet& o) {
            return o.sheet.expired() || o.description.expired() ||
                   (o.path == path && o.info == info.string());
        });
        opened_.push_back({path, info.string(), opened.sheet, opened.info});
    }
    return {opened.sheet, mv::Value(opened.info)};
}

// Accepts a function that makes the object, a record with a sheet and its description, or a record
// with a file name and a size. A named image that cannot be found throws, but a record with too
// few fields only prints a warning and returns null. Callers must therefore handle both, as
// borderPiece, newHolder and tileLine do.
std::shared_ptr<platform::DisplayObject> MVStyle::newImage(const mv::Value& ref) {
    if (ref.isFunction()) return ref().as<platform::DisplayObject>();  // as it comes
    if (!ref.isTable()) return nullptr;
    const mv::Table& r = *ref.table();
    const mv::Value name = r.get(keys_.name);
    const mv::Value sheetValue = r.get(keys_.imageSheet), info = r.get(keys_.sheetInfo);
    std::shared_ptr<platform::DisplayObject> image;
    // Both fields are needed for the sheet form; with only one, the record is tried as a file
    // image, which needs a numeric width and height.
    if (!sheetValue.isNil() && !info.isNil()) {
        std::shared_ptr<platform::ImageSheet> sheet = style::imageSheetOf(sheetValue);
        // With a sheet already made, `sheetInfo` is used as the description directly. With a path,
        // openSheet replaces it with the description it opened.
        mv::Value description = info;
        if (!sheet) {
            mv::check(sheetValue.isString(), "ERROR : MVStyle : newImage - imageSheet " +
                                                 injectiveToString(sheetValue) +
                                                 " is neither a path nor a sheet");
            std::tie(sheet, description) = openSheet(sheetValue.string(), info);
        }
        image =
            util::imageFromImageSheet(engine_, sheet, description, name, r.boolean(keys_.keepTrimmedSize));
        mv::check(image != nullptr, "ERROR : MVStyle : newImage - cant find image " + name.toString());
    } else if (const mv::Value w = r.get(keys_.width), h = r.get(keys_.height);
               w.isNumber() && h.isNumber()) {
        image = engine_.display().newImage(name.stringOr(""), w.number(), h.number());
        mv::check(image != nullptr, "ERROR : MVStyle : newImage - cant find image " + name.toString());
    } else {
        platform::print(engine_,
                        "WARNING : MVStyle : newImage - could not create image " + injectiveToString(name));
        return nullptr;
    }
    // Reached by sheet and file images alike. An object made by a function has already been
    // returned, so it keeps its own colour and rotation.
    if (const auto color = style::optionalColor(r.get(keys_.color))) image->fillColor = *color;
    image->rotation = r.number(keys_.rotation, 0);
    return image;
}

// Narrower than newImage in one way and wider in another: a sheet must already be made, as a path
// is refused, but a file image needs only its name. The record's size, colour and rotation are not
// read here.
std::shared_ptr<platform::DisplayObject> MVStyle::newBackgroundImage(const mv::Value& ref) {
    if (ref.isFunction()) return ref().as<platform::DisplayObject>();
    if (!ref.isTable()) return nullptr;
    const mv::Table& r = *ref.table();
    const mv::Value name = r.get("name"), sheetValue = r.get("imageSheet"), info = r.get("sheetInfo");
    if (!sheetValue.isNil() && !info.isNil()) {
        const auto sheet = style::imageSheetOf(sheetValue);
        mv::check(sheet != nullptr, "ERROR : MVStyle : newBackgroundImage - imageSheet " +
                                        injectiveToString(sheetValue) + " is not an image sheet");
        return util::bgImageFromImageSheet(engine_, sheet, info, name);
    }
    if (!name.isString()) return nullptr;
    return util::bgImageFromImageName(engine_, name.string());
}

// A line of tiles across (or down), not yet placed: tiles centred at the running length.
std::shared_ptr<platform::Group> MVStyle::tileLine(const mv::Table& o, TiledImage& tiled, bool across) {
    // One routine serves both directions: `across` picks the option names and which of x and y
    // advances.
    const char* where = across ? "addNewHorizontalLine" : "addNewVerticalLine";
    const double size = o.number(across ? "width" : "height", 0);
    const double least = o.number(across ? "horizontalTiles" : "verticalTiles", 0);
    const double offset = o.number(across ? "tileOffsetX" : "tileOffsetY", 0);
    const bool mirror = o.boolean(across ? "mirrorHorizontally" : "mirrorVertically");
    const mv::Value image = o.get("image");

    auto line = std::make_shared<platform::Group>();
    double running = 0;
    int count = 0;
    // Tiles are added until both the length and the least count are reached. For a width of 100
    // and tiles of 30, the running length goes 30, 60, 90, 120 and stops at four tiles; with
    // `horizontalTiles` at 6 it goes on to 180. If both are 0, the line stays empty.
    while (running < size || count < least) {
        std::shared_ptr<platform::DisplayObject> tile;
        try {
            // Each tile is a new object, so a function given as the image is called once per tile.
            tile = newImage(image);
        } catch (const std::exception& e) {
            throw mv::Error("ERROR : Style : " + std::string(where) + " - invalid tile image\n" + e.what());
        }
        mv::check(tile != nullptr,
                  "ERROR : Style : " + std::string(where) + " - invalid tile image\nno image");
        (across ? tile->x : tile->y) = running;
        (across ? tile->y : tile->x) = 0;
        // Flips the second, fourth and every further even tile. It multiplies the scale, so a
        // scale the tile already has is kept in size.
        if (mirror && count % 2 == 1) (across ? tile->xScale : tile->yScale) *= -1;
        line->insert(tile);
        // Measured through the tile's own transform, so a rotated or scaled tile advances by the
        // room it takes in the line and not by its raw image size.
        const platform::Bounds b = tile->boundsThrough(tile->localTransform());
        const double advance = (across ? b.width() : b.height()) + offset;
        // An offset that cancels the tile's size would grow the line without end.
        mv::check(advance > 0,
                  across ? "ERROR: Style : addNewHorizontalLine - tileOffsetX + tile width is negative"
                         : "ERROR: Style : addNewVerticalLine - tileOffsetY + tile height is negative");
        running += advance;
        ++count;
        tiled.images.push_back(tile);
    }
    // The tiles usually overshoot, and the whole line is then resized to the exact length: four
    // tiles of 30 make 120 and are squeezed to 100. With `constrainScale` the tiles keep their
    // proportions and the overshoot stays.
    if (!o.boolean("constrainScale")) {
        if (across)
            line->setWidth(size);
        else
            line->setHeight(size);
    }
    return line;
}

// Chooses between a single line and a block of rows. A direction counts as wanted when it has a
// positive size or a positive tile count, so a width of 100 with `verticalTiles` at 2 already
// makes a block.
void MVStyle::buildTiles(TiledImage& tiled, const mv::Table& o) {
    const double w = o.number("width", 0), h = o.number("height", 0);
    const bool across = w > 0 || o.number("horizontalTiles", 0) > 0;
    const bool down = h > 0 || o.number("verticalTiles", 0) > 0;
    if (across && down) {
        auto block = std::make_shared<platform::Group>();
        const double least = o.number("verticalTiles", 0);
        const double offset = o.number("tileOffsetY", 0);
        double running = 0;
        int count = 0;
        while (running < h || count < least) {
            // tileLine fits each row to the width and adds its tiles to `tiled.images`; this loop
            // only stacks the rows and repeats the same length-or-count rule downwards.
            auto line = tileLine(o, tiled, true);
            line->x = 0;
            line->y = running;
            // Whole rows are flipped here, because tileLine reads `mirrorVertically` only when it
            // runs downwards.
            if (o.boolean("mirrorVertically") && count % 2 == 1) line->yScale *= -1;
            block->insert(line);
            const double advance = line->boundsThrough(line->localTransform()).height() + offset;
            mv::check(advance > 0, "ERROR: Style : addNewBlock - tileOffsetY + line height is negative");
            running += advance;
            ++count;
        }
        // Only the height is left to fit, since each row already has its width.
        if (!o.boolean("constrainScale")) block->setHeight(h);
        tiled.insert(block);
    } else {
        // Across only, or down (with neither a size nor a count that line is empty).
        tiled.insert(tileLine(o, tiled, across));
    }
    tiled.anchorX = tiled.anchorY = 0.5;
}

std::shared_ptr<TiledImage> MVStyle::newTiledImage(const mv::TablePtr& given) {
    auto tiled = std::make_shared<TiledImage>();
    engine_.stage()->insert(tiled);
    // The defaults are filled into the table passed in. newBorder and newBackground therefore hand
    // over copies, so their styles stay as they were.
    buildTiles(*tiled, *table::insertDefaultKeys(given, tiledDefaults_));
    return tiled;
}

// Reuses the tiling of images by passing a function as the tile image. The sheet must already be
// made, since a path is not opened here.
std::shared_ptr<TiledSprite> MVStyle::newTiledSprite(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, tiledSpriteDefaults_);
    const auto sheet = style::imageSheetOf(options->get("imageSheet"));
    mv::check(sheet != nullptr, "ERROR : MVStyle : newTiledSprite - imageSheet is not an image sheet");
    const mv::TablePtr sequences = options->table("sequenceData");
    mv::check(sequences != nullptr, "ERROR : MVStyle : newTiledSprite - no sequenceData");
    const std::string sequence = options->string("sequenceName");
    platform::Engine* engine = &engine_;
    // newImage calls this once per tile, so every tile is a sprite of its own, which is what play,
    // pause and setSequence go through.
    const mv::Value tile([engine, sheet, sequences, sequence](mv::Args) -> mv::Value {
        auto sprite = util::newSprite(*engine, sheet, *sequences);
        if (sprite && !sequence.empty()) sprite->setSequence(sequence);
        return sprite;
    });
    // Only these options are passed on; tile counts, mirroring and `constrainScale` come from the
    // tiling defaults, whatever the caller gave.
    const mv::TablePtr tiledOptions = mv::record({{"image", tile},
                                                  {"tileOffsetX", options->get("tileOffsetX")},
                                                  {"tileOffsetY", options->get("tileOffsetY")},
                                                  {"width", options->get("width")},
                                                  {"height", options->get("height")}});
    auto sprites = std::make_shared<TiledSprite>();
    engine_.stage()->insert(sprites);
    buildTiles(*sprites, *table::insertDefaultKeys(tiledOptions, tiledDefaults_));
    return sprites;
}

std::shared_ptr<platform::Rect> MVStyle::newGradient(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, gradientDefaults_);
    const mv::TablePtr style =
        getStyle(options->get("style"), getStyleSheet(options->get("styleSheet"), "gradient"), "newGradient");
    auto rect = engine_.display().newRect(0, 0, options->number("width", 0), options->number("height", 0));
    platform::GradientDirection direction = platform::GradientDirection::Down;
    const mv::Value orientation = style->get("orientation");
    // An absent orientation leaves the direction at Down. Otherwise gradientDirectionFrom writes
    // the direction as part of the check, so the check must come before the paint is made.
    mv::check(orientation.isNil() || platform::gradientDirectionFrom(orientation.stringOr(""), direction),
              "ERROR : MVStyle : newGradient - unknown orientation " + injectiveToString(orientation));
    // The paint holds its own colours: a later change to the style reaches only later gradients.
    rect->paint = std::make_shared<platform::GradientPaint>(
        style::requiredColor(style->get("initialColor"), "newGradient", "initialColor"),
        style::requiredColor(style->get("finalColor"), "newGradient", "finalColor"), direction);
    return rect;
}

// Tries the forms in a fixed order: tiled, then image, then colour. If none applies the result is
// null, which newBox takes as a box without a filling.
std::shared_ptr<platform::DisplayObject> MVStyle::newBackground(const mv::TablePtr& given) {
    const mv::TablePtr options = table::insertDefaultKeys(given, backgroundDefaults_);
    const mv::TablePtr style = getStyle(
        options->get("style"), getStyleSheet(options->get("styleSheet"), "background"), "newBackground");
    // Each axis is decided separately, so a caller can give only the width and leave the height to
    // the style.
    const mv::Value width = options->has("width") ? options->get("width") : style->get("width");
    const mv::Value height = options->has("height") ? options->get("height") : style->get("height");
    if (style->boolean("tiled")) {
        // The size goes into a copy, as the style is shared and would otherwise keep this caller's
        // width and height.
        const mv::TablePtr tiled = table::shallowcopy(style);
        tiled->set("width", width);
        tiled->set("height", height);
        return newTiledImage(tiled);
    }
    if (style->has("image")) {
        // The width and height worked out above are not applied to an image; it keeps the size its
        // builder gives it.
        return style->boolean("constrainScale") ? newImage(style->get("image"))
                                                : newBackgroundImage(style->get("image"));
    }
    const auto color = style::optionalColor(style->get("color"));
    if (color && width.isNumber() && height.isNumber()) {
        auto rect = engine_.display().newRect(0, 0, width.number(), height.number());
        rect->fillColor = *color;
        return rect;
    }
    return nullptr;
}

}  // namespace mvlibrary
