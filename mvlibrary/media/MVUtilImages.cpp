/*
 * Turns packed image sheets into display objects: single images, screen-filling backgrounds, frame
 * lists and self-removing sprites. A sheet info is a table with two functions: getSheet answers
 * the record that holds the frames, getFrameIndex turns an image name into a frame number. Callers
 * pass that table or the name of a module that yields it, and both are resolved here before
 * anything is built. Sheets made from an image path are shared through a cache that the engine
 * keeps as a module and that owns none of them.
 */
#include "mvlibrary/media/MVUtilImages.h"

#include "mvlibrary/core/MVFormat.h"
#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Print.h"
#include "platform/display/DisplayFactory.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace mvlibrary::util {

// ------------------------------------------------------------------------------------- images

UntrimmedImage::UntrimmedImage(platform::Engine& engine, std::shared_ptr<platform::ImageSheet> sheet,
                               std::size_t frameNumber, bool hasSourceWidth, bool hasSourceHeight)
    : SheetImage(std::move(sheet), frameNumber, engine.display().textureFilter), engine_(&engine),
      hasSourceWidth_(hasSourceWidth), hasSourceHeight_(hasSourceHeight) {}

// Warns when the frame record carries a sourceWidth, but still applies the new width. Scaling
// through xScale does not pass here and prints nothing.
void UntrimmedImage::setWidth(double w) {
    if (hasSourceWidth_) platform::print(*engine_, "WARNING: Setting width on a trimmed image.");
    SheetImage::setWidth(w);
}

void UntrimmedImage::setHeight(double h) {
    if (hasSourceHeight_) platform::print(*engine_, "WARNING: Setting height on a trimmed image.");
    SheetImage::setHeight(h);
}

// ------------------------------------------------------------------------------------- sheets

std::shared_ptr<ImageSheetCache> ImageSheetCache::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVImageSheets").as<ImageSheetCache>();
}

// The key holds the bare address of the sheet record, and a new table may get the address of one
// that has died. Comparing the locked weak pointer with the caller's table rules out such a false
// hit. The answer is also null once the last owner of the made sheet has let it go.
std::shared_ptr<platform::ImageSheet> ImageSheetCache::find(const std::string& path,
                                                            const mv::TablePtr& sheet) const {
    const auto it = entries_.find({path, sheet.get()});
    if (it == entries_.end() || it->second.sheet.lock() != sheet) return nullptr;
    return it->second.made.lock();
}

// Each addition first drops the entries whose sheet or record has died, so the map does not grow
// with sheets long released. The entry does not keep the sheet alive; the caller must hold it.
void ImageSheetCache::add(const std::string& path, const mv::TablePtr& sheet,
                          const std::shared_ptr<platform::ImageSheet>& made) {
    std::erase_if(entries_,
                  [](const auto& e) { return e.second.made.expired() || e.second.sheet.expired(); });
    entries_[{path, sheet.get()}] = Entry{sheet, made};
}

// Null when the module's value is not a table, so callers have to test the result.
mv::TablePtr scaledImageSheet(platform::Engine& engine, const std::string& name) {
    return require(engine, name).tableOr(nullptr);
}

// A wrong type stops with the caller's message, but a name whose module is no table comes back as
// null. That is why the callers still test the info after this call.
mv::TablePtr sheetInfoOf(platform::Engine& engine, const mv::Value& sheetNameOrSheetInfo,
                         const std::string& message) {
    if (sheetNameOrSheetInfo.isString()) return scaledImageSheet(engine, sheetNameOrSheetInfo.string());
    mv::check(sheetNameOrSheetInfo.isTable(), message);
    return sheetNameOrSheetInfo.table();
}

namespace {

// Needs a non-null info. The address of the returned table is part of the cache key, so sheets are
// shared between calls as long as getSheet answers the same table each time; a freshly built table
// leads to a new sheet.
mv::TablePtr sheetRecord(const mv::TablePtr& info) {
    return info->get("getSheet")().tableOr(nullptr);
}

// Needs a non-null info. The answer is passed on unchecked; callers read it through integer() and
// treat a failure as an unknown name.
mv::Value frameIndex(const mv::TablePtr& info, const std::string& name) {
    return info->get("getFrameIndex")(name);
}

// The info is tested first because a missing info also leaves the sheet null, and the message
// should name the cause.
SheetWithInfo checked(SheetWithInfo made) {
    mv::check(made.info != nullptr, "ERROR : MVUtil : newImageSheet - sheetInfo could not be created");
    mv::check(made.sheet != nullptr, "ERROR : MVUtil : newImageSheet - imageSheet could not be created");
    return made;
}

}  // namespace

SheetWithInfo newImageSheet(platform::Engine& engine, const std::string& imagePath,
                            const mv::Value& sheetInfo) {
    const mv::TablePtr info =
        sheetInfo.isString() ? scaledImageSheet(engine, sheetInfo.string()) : sheetInfo.tableOr(nullptr);
    const mv::TablePtr sheet = info ? sheetRecord(info) : nullptr;
    std::shared_ptr<platform::ImageSheet> made;
    // Without a record nothing is loaded: made stays null and checked() stops below.
    if (sheet) {
        // The same image with another description is another sheet: its frames lie elsewhere.
        const auto cache = ImageSheetCache::of(engine);
        if (cache) made = cache->find(imagePath, sheet);
        if (!made) {
            made = engine.display().newImageSheet(imagePath, *sheet);
            // A failed load is not remembered, so the next call tries the image again.
            if (made && cache) cache->add(imagePath, sheet, made);
        }
    }
    return checked({made, info});
}

// Pairs a sheet the caller already has with its info. The cache is not involved, and a null sheet
// or info stops in checked().
SheetWithInfo newImageSheet(platform::Engine& engine, std::shared_ptr<platform::ImageSheet> sheet,
                            const mv::Value& sheetInfo) {
    mv::TablePtr info =
        sheetInfo.isString() ? scaledImageSheet(engine, sheetInfo.string()) : sheetInfo.tableOr(nullptr);
    return checked({std::move(sheet), std::move(info)});
}

// ------------------------------------------------------------------------------------- frames

std::shared_ptr<platform::SheetImage> imageFromImageSheet(platform::Engine& engine,
                                                          const std::shared_ptr<platform::ImageSheet>& sheet,
                                                          const mv::Value& sheetNameOrSheetInfo,
                                                          const mv::Value& imageNameOrIndex,
                                                          bool keepTrimmedSize, platform::Group* parent) {
    mv::check(sheet && !sheetNameOrSheetInfo.isNil() && !imageNameOrIndex.isNil(),
              "ERROR : MVUtil : imageFromImageSheet - missing input ");
    const mv::TablePtr info = sheetInfoOf(engine, sheetNameOrSheetInfo,
                                          "MVUtil : getSheetInfoAndIndex - Incorrect sheetNameOrSheetInfo!");
    mv::Value index = imageNameOrIndex;
    if (imageNameOrIndex.isString()) {
        // With a named sheet the info may be null; the index then stays nil and the call ends in
        // the null return below.
        index = info ? frameIndex(info, imageNameOrIndex.string()) : mv::Value();
    } else {
        mv::check(imageNameOrIndex.isNumber(), "MVUtil : getSheetInfoAndIndex - Incorrect imageNameOrIndex!");
    }
    std::int64_t number = 0;
    const mv::TablePtr record = info ? sheetRecord(info) : nullptr;
    const mv::TablePtr frames = record ? record->table("frames") : nullptr;
    // The order matters: integer() fills number before it is compared and used for the lookups.
    // Frame numbers start at 1. The frame must exist both in the record and in the sheet itself,
    // since the two arrive as separate arguments. An unknown frame gives null, while arguments of
    // the wrong type stop earlier.
    if (!frames || !index.integer(number) || number < 1 || !frames->table(number) || !sheet->frame(number)) {
        return nullptr;
    }
    const mv::TablePtr frame = frames->table(number);
    const bool hasSourceWidth = frame->has("sourceWidth"), hasSourceHeight = frame->has("sourceHeight");
    const auto n = static_cast<std::size_t>(number);
    std::shared_ptr<platform::SheetImage> image;
    // One source dimension is enough to count as trimmed. A caller that asks to keep the trimmed
    // size gets the plain image, without the warnings on resizing.
    if ((hasSourceWidth || hasSourceHeight) && !keepTrimmedSize) {
        image = std::make_shared<UntrimmedImage>(engine, sheet, n, hasSourceWidth, hasSourceHeight);
    } else {
        image = std::make_shared<platform::SheetImage>(sheet, n, engine.display().textureFilter, true);
    }
    (parent ? parent : engine.stage().get())->insert(image);
    return image;
}

// Answers the size without creating an image; nothing for an unknown name or frame.
std::optional<std::pair<double, double>> imageFromImageSheetSize(platform::Engine& engine,
                                                                 const mv::Value& sheetNameOrSheetInfo,
                                                                 const std::string& imageName) {
    const mv::TablePtr info = sheetInfoOf(
        engine, sheetNameOrSheetInfo, "MVUtil : imageFromImageSheetSize - Incorrect sheetNameOrSheetInfo!");
    std::int64_t number = 0;
    if (!info || !frameIndex(info, imageName).integer(number)) return std::nullopt;
    const mv::TablePtr record = sheetRecord(info);
    const mv::TablePtr frame =
        record && record->table("frames") ? record->table("frames")->table(number) : nullptr;
    if (!frame) return std::nullopt;
    // Each dimension falls back on its own: a frame with width 80, sourceWidth 100, height 60 and
    // no sourceHeight gives 100 by 60.
    return std::pair{frame->number("sourceWidth", frame->number("width")),
                     frame->number("sourceHeight", frame->number("height"))};
}

// ------------------------------------------------------------------------------------- backgrounds

double fitProportion(double w, double h, double wIn, double hIn) {
    // Takes the smaller of the two ratios, so the whole input stays inside the target. For a 480
    // by 320 target and a 512 by 384 input, 1.07 < 1.2 picks 320 / 384 = 0.833, giving about 427
    // by 320. All four sizes must be above zero, as each can be a divisor.
    return wIn / w >= hIn / h ? w / wIn : h / hIn;
}

double fillProportion(double w, double h, double wIn, double hIn) {
    // The same test with the answers swapped gives the larger ratio, so the target is covered and
    // the rest overhangs. 512 by 384 on 480 by 320 gives 480 / 512 = 0.9375, that is 480 by 360.
    // The sizes must be above zero here too.
    return wIn / w >= hIn / h ? h / hIn : w / wIn;
}

std::shared_ptr<platform::SheetImage>
bgImageFromImageSheet(platform::Engine& engine, const std::shared_ptr<platform::ImageSheet>& sheet,
                      const mv::Value& sheetNameOrSheetInfo, const mv::Value& imageNameOrIndex,
                      platform::Group* parent) {
    auto image = imageFromImageSheet(engine, sheet, sheetNameOrSheetInfo, imageNameOrIndex, false, parent);
    if (!image) return nullptr;
    const mv::Table& g = engine.globals();
    // One factor for both axes keeps the proportions. It is set as a scale, because setting the
    // width or height of a trimmed frame would print warnings. The position is left to the caller,
    // unlike in bgImageFromImageName.
    const double p =
        fillProportion(g.number("screenWidth"), g.number("screenHeight"), image->width(), image->height());
    image->xScale = p;
    image->yScale = p;
    return image;
}

std::shared_ptr<platform::Image> bgImageFromImageName(platform::Engine& engine, const std::string& imageName,
                                                      platform::Group* parent) {
    const mv::Table& g = engine.globals();
    const mv::TablePtr application = g.table("application");
    const mv::TablePtr content = application ? application->table("content") : nullptr;
    // The size comes from the application's content settings, not from the image file, and each
    // missing value has its own default.
    const double bgWidth = content ? content->number("bgWidth", 512) : 512;
    const double bgHeight = content ? content->number("bgHeight", 384) : 384;
    const double p = fillProportion(g.number("screenWidth"), g.number("screenHeight"), bgWidth, bgHeight);
    auto image = engine.display().newImage(imageName, bgWidth * p, bgHeight * p, parent);
    if (!image) return nullptr;
    image->x = g.number("centerX");
    image->y = g.number("centerY");
    return image;
}

// ------------------------------------------------------------------------------------- frame lists

std::vector<std::size_t> frameIndexesFromImageSheetByName(const mv::TablePtr& sheetInfo,
                                                          const mv::Value& imageNames) {
    // Results follow the order of the names and keep duplicates. Names that are not strings or
    // have no frame are skipped, so the list can be shorter than the input and positions need not
    // match.
    std::vector<std::size_t> result;
    auto add = [&](const mv::Value& name) {
        std::int64_t n = 0;
        if (name.isString() && frameIndex(sheetInfo, name.string()).integer(n) && n >= 1) {
            result.push_back(static_cast<std::size_t>(n));
        }
    };
    // Must come before the first add(), which calls into sheetInfo.
    if (!sheetInfo) return result;
    if (imageNames.isString()) add(imageNames);
    if (imageNames.isTable()) {
        for (const auto& name : imageNames.table()->items())
            add(name);
    }
    return result;
}

std::vector<std::string> numberedImageNames(const std::string& imageNameFormat, int start, int finish,
                                            int increment) {
    // The format comes from data: only one integer field (with flags and width) is let through to the
    // formatter, so a stray "%s" cannot read what is not there.
    static const std::regex field(R"(%[-+ 0#]*[0-9]*[di])");
    std::smatch match;
    // Escaped percent signs are masked so that they do not count as fields. One '%' must then
    // remain and belong to the integer field: "run_%02d%%" passes, "%d_%s" has two and stops.
    const std::string escaped = std::regex_replace(imageNameFormat, std::regex("%%"), "\x01");
    mv::check(std::regex_search(escaped, match, field) &&
                  std::count(escaped.begin(), escaped.end(), '%') == 1,
              "ERROR : MVUtil : numberedImageNames - the format needs exactly one number field: " +
                  imageNameFormat);
    // A step of 0 would never reach finish.
    mv::check(increment != 0, "ERROR : MVUtil : numberedImageNames - increment is 0");
    std::vector<std::string> names;
    // finish is included and a negative step counts down: "run_%02d" with 1, 5, 2 gives run_01,
    // run_03, run_05. A start already past finish gives an empty list. The counter is wider than
    // int so that the last step beyond a finish near the int limit cannot overflow.
    for (long long i = start; increment > 0 ? i <= finish : i >= finish; i += increment) {
        const mv::Value number(static_cast<double>(i));
        names.push_back(format::formatValues(imageNameFormat, mv::Args(&number, 1)));
    }
    return names;
}

// A range wider than the sheet is harmless, because names without a frame are dropped by the
// lookup. A bad format or a zero step stops even when sheetInfo is null.
std::vector<std::size_t> frameIndexesFromImageSheetByFormat(const mv::TablePtr& sheetInfo,
                                                            const std::string& imageNameFormat, int start,
                                                            int finish, int increment) {
    auto names = mv::table();
    for (auto& name : numberedImageNames(imageNameFormat, start, finish, increment))
        names->append(name);
    return frameIndexesFromImageSheetByName(sheetInfo, names);
}

// ------------------------------------------------------------------------------------- sprites

std::shared_ptr<platform::Sprite> newSprite(platform::Engine& engine,
                                            const std::shared_ptr<platform::ImageSheet>& sheet,
                                            const mv::Table& sequenceData, platform::Group* parent) {
    return engine.display().newSprite(sheet, sequenceData, parent);
}

void addSelfRemoveToSprite(const std::shared_ptr<platform::Sprite>& sprite, const mv::Value& eventPhase,
                           const mv::Value& callback) {
    if (!sprite) return;
    // eventPhase has two uses: a function takes the place of callback, which is then ignored, and
    // the phase becomes "loop"; a string names the phase that removes the sprite.
    const mv::Value call = eventPhase.isFunction() ? eventPhase : callback;
    const std::string phase = eventPhase.isString() ? eventPhase.string() : "loop";
    // The listener lives in the sprite: it must not hold the sprite itself.
    std::weak_ptr<platform::Sprite> weak = sprite;
    sprite->addEventListener("sprite", mv::Value([weak, call, phase](mv::Args a) {
                                 const mv::Value& event = mv::arg(a, 0);
                                 // Runs on every sprite event, whatever its phase, and before the
                                 // removal, so the callback can still use the sprite.
                                 if (call.isFunction()) call(event);
                                 // Locked after the callback, which may itself have removed or
                                 // released the sprite. The strong pointer then keeps the sprite,
                                 // and with it this listener, alive through removeSelf().
                                 const auto self = weak.lock();
                                 if (self && !self->removed() && event.isTable() &&
                                     event.table()->get("phase") == mv::Value(phase)) {
                                     self->removeSelf();
                                 }
                             }));
}

namespace {

// Registers the module behind ImageSheetCache::of at program start. The factory makes a new, empty
// cache each time it runs.
const platform::RegisterModule registration("mvlibrary.MVImageSheets", [](platform::Engine&) {
    return mv::Value(std::make_shared<ImageSheetCache>());
});

}  // namespace

}  // namespace mvlibrary::util
