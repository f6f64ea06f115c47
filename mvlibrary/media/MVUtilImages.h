#pragma once
// The image part of the utilities: image sheets from a sheet description and a texture, images of
// single frames, frame lists for animations, sprites and full-screen backgrounds.
//
// A sheet description (the module "assets.<Folder>.<Name>-sheet" or a record of the same shape)
// offers getSheet(), the sheet record {frames = {{x, y, width, height[, sourceX, sourceY,
// sourceWidth, sourceHeight]} ...}, sheetContentWidth, sheetContentHeight}, and getFrameIndex(name),
// a frame's number or nil.
//
// Trimmed frames: the packer cut the transparent border off some frames. An image of such a frame
// reports the untrimmed size as its width and height (and its bounds from that size), so layout
// places it as if it were whole; trimWidth and trimHeight give the packed size.

#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/ImageSheet.h"
#include "platform/display/Sprite.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary::util {

// An image of a trimmed frame: the untrimmed rectangle is its size, and a write of the width or height
// that the frame's source size fixes prints a warning (and is done all the same).
class UntrimmedImage final : public platform::SheetImage {
public:
    UntrimmedImage(platform::Engine& engine, std::shared_ptr<platform::ImageSheet> sheet,
                   std::size_t frameNumber, bool hasSourceWidth, bool hasSourceHeight);
    void setWidth(double w) override;
    void setHeight(double h) override;

private:
    platform::Engine* engine_;  // the engine outlives the display tree it draws
    bool hasSourceWidth_, hasSourceHeight_;
};

// Sheets made once per image and description while any image uses them: one per engine, the value
// of the module "mvlibrary.MVImageSheets".
class ImageSheetCache final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVImageSheets"; }
    // The cache of an engine (null when the module cannot be loaded: sheets are then made every time).
    static std::shared_ptr<ImageSheetCache> of(platform::Engine& engine);

    std::shared_ptr<platform::ImageSheet> find(const std::string& path, const mv::TablePtr& sheet) const;
    void add(const std::string& path, const mv::TablePtr& sheet,
             const std::shared_ptr<platform::ImageSheet>& made);

private:
    struct Entry {
        std::weak_ptr<mv::Table> sheet;  // tells a new record at a reused address from the one cached
        std::weak_ptr<platform::ImageSheet> made;
    };
    std::map<std::pair<std::string, const mv::Table*>, Entry> entries_;
};

// The sheet description module of that path, through the module loader; null when it cannot be loaded.
mv::TablePtr scaledImageSheet(platform::Engine& engine, const std::string& name);

struct SheetWithInfo {
    std::shared_ptr<platform::ImageSheet> sheet;
    mv::TablePtr info;
};
// The sheet of an image file and its description (a module path or a description record): the cached
// one for the same file and the same description, else a new one, cached. Stops when there is no
// description or no sheet.
SheetWithInfo newImageSheet(platform::Engine& engine, const std::string& imagePath,
                            const mv::Value& sheetInfo);
// An existing sheet, with its description.
SheetWithInfo newImageSheet(platform::Engine& engine, std::shared_ptr<platform::ImageSheet> sheet,
                            const mv::Value& sheetInfo);

// The description of a path or record; stops with `message` for any other kind.
mv::TablePtr sheetInfoOf(platform::Engine& engine, const mv::Value& sheetNameOrSheetInfo,
                         const std::string& message);

// An image of a frame (by name or number) inserted on top of `parent` (the stage when null); null
// when the description has no such frame. An image of a trimmed frame is an UntrimmedImage unless
// `keepTrimmedSize`, which shows the packed size.
std::shared_ptr<platform::SheetImage>
imageFromImageSheet(platform::Engine& engine, const std::shared_ptr<platform::ImageSheet>& sheet,
                    const mv::Value& sheetNameOrSheetInfo, const mv::Value& imageNameOrIndex,
                    bool keepTrimmedSize = false, platform::Group* parent = nullptr);

// The frame's untrimmed width and height (the packed ones for an untrimmed frame); nothing for a name
// the description does not hold.
std::optional<std::pair<double, double>> imageFromImageSheetSize(platform::Engine& engine,
                                                                 const mv::Value& sheetNameOrSheetInfo,
                                                                 const std::string& imageName);

// The even scale that fits the inner size inside the outer one, and the one that makes it cover it.
double fitProportion(double w, double h, double wIn, double hIn);
double fillProportion(double w, double h, double wIn, double hIn);

// The frame's image scaled evenly to fill the screen (screenWidth × screenHeight), at its default place.
std::shared_ptr<platform::SheetImage>
bgImageFromImageSheet(platform::Engine& engine, const std::shared_ptr<platform::ImageSheet>& sheet,
                      const mv::Value& sheetNameOrSheetInfo, const mv::Value& imageNameOrIndex,
                      platform::Group* parent = nullptr);
// An image file at the configured background size (application.content.bgWidth × bgHeight) scaled
// evenly to fill the screen, centred on (centerX, centerY).
std::shared_ptr<platform::Image> bgImageFromImageName(platform::Engine& engine, const std::string& imageName,
                                                      platform::Group* parent = nullptr);

// The frame numbers of one name or a list of names, in order; unknown names are left out, and any
// other argument gives an empty list.
std::vector<std::size_t> frameIndexesFromImageSheetByName(const mv::TablePtr& sheetInfo,
                                                          const mv::Value& imageNames);
// The names a printf format with one integer field gives for start, start + increment, ... up to finish.
std::vector<std::string> numberedImageNames(const std::string& imageNameFormat, int start, int finish,
                                            int increment = 1);
std::vector<std::size_t> frameIndexesFromImageSheetByFormat(const mv::TablePtr& sheetInfo,
                                                            const std::string& imageNameFormat, int start,
                                                            int finish, int increment = 1);

// An animated sprite of the sheet with one sequence record or a list of them, on top of `parent`.
std::shared_ptr<platform::Sprite> newSprite(platform::Engine& engine,
                                            const std::shared_ptr<platform::ImageSheet>& sheet,
                                            const mv::Table& sequenceData, platform::Group* parent = nullptr);

// Makes the sprite remove itself at its first "sprite" event of `eventPhase` ("loop" when it is not a
// text; a function there is the callback), calling `callback` with every "sprite" event first.
void addSelfRemoveToSprite(const std::shared_ptr<platform::Sprite>& sprite, const mv::Value& eventPhase = {},
                           const mv::Value& callback = {});

}  // namespace mvlibrary::util
