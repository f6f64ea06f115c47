/*
 * Builds image sheets from records and draws single frames of them. Frames are checked while the
 * record is read, in content units, and converted to texture pixels only when an image shows them.
 * A sheet image keeps its frame number, source pixels and size in step through showFrame, and its
 * draw method places the packed part inside the full rectangle. The factory methods load the
 * sheet's texture and insert new images into a group or the stage.
 */
#include "platform/display/ImageSheet.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace platform {

// The fallbacks read the member texture_, as the parameter has been moved from by then; this
// relies on texture_ being declared before the content sizes.
ImageSheet::ImageSheet(std::shared_ptr<Texture> texture, std::vector<SheetFrame> frames, double contentWidth,
                       double contentHeight)
    : texture_(std::move(texture)), frames_(std::move(frames)),
      contentWidth_(contentWidth > 0 ? contentWidth : (texture_ ? texture_->width() : 0)),
      contentHeight_(contentHeight > 0 ? contentHeight : (texture_ ? texture_->height() : 0)) {}

std::shared_ptr<ImageSheet> ImageSheet::fromRecord(std::shared_ptr<Texture> texture, const mv::Table& sheet) {
    const mv::TablePtr list = sheet.table("frames");
    mv::check(list != nullptr, "ERROR : display : newImageSheet - the sheet has no frames list");
    const double cw = sheet.number("sheetContentWidth", texture ? texture->width() : 0);
    const double ch = sheet.number("sheetContentHeight", texture ? texture->height() : 0);
    std::vector<SheetFrame> frames;
    // The list counts from 1, as frame numbers do, so the error text names the same number a
    // caller would use.
    for (std::size_t i = 1; i <= list->length(); ++i) {
        const std::string where = "ERROR : display : newImageSheet - frame " + std::to_string(i);
        const mv::TablePtr f = list->get(static_cast<double>(i)).tableOr(nullptr);
        mv::check(f != nullptr, where + " is not a record");
        SheetFrame frame;
        frame.x = f->number("x");
        frame.y = f->number("y");
        frame.width = f->number("width");
        frame.height = f->number("height");
        mv::check(frame.width > 0 && frame.height > 0, where + " has no size");
        // Compared in content units, before any scaling to the texture; a frame may touch the
        // sheet's far edges.
        mv::check(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= cw && frame.y + frame.height <= ch,
                  where + " lies outside the sheet");
        // One of the two fields is enough; the other then falls back to the packed size below.
        frame.trimmed = f->has("sourceWidth") || f->has("sourceHeight");
        if (frame.trimmed) {
            frame.sourceX = f->number("sourceX");
            frame.sourceY = f->number("sourceY");
            frame.sourceWidth = f->number("sourceWidth", frame.width);
            frame.sourceHeight = f->number("sourceHeight", frame.height);
            mv::check(frame.sourceWidth > 0 && frame.sourceHeight > 0, where + " has no untrimmed size");
        }
        frames.push_back(frame);
    }
    return std::make_shared<ImageSheet>(std::move(texture), std::move(frames), cw, ch);
}

SDL_Rect ImageSheet::texturePixels(const SheetFrame& f) const {
    // Texture pixels per content unit, for example 1.5 for a texture 150 wide on a sheet of 100.
    const double kx = texture_ && contentWidth_ > 0 ? texture_->width() / contentWidth_ : 1;
    const double ky = texture_ && contentHeight_ > 0 ? texture_->height() / contentHeight_ : 1;
    const int x0 = static_cast<int>(std::lround(f.x * kx)), y0 = static_cast<int>(std::lround(f.y * ky));
    // The far edges are rounded by themselves and the size is the difference, so adjoining frames
    // meet without overlap. At 1.5 pixels per unit a frame with x = 1 and width 1 covers pixels 2
    // to 3, and one with x = 2 starts at 3.
    const int x1 = static_cast<int>(std::lround((f.x + f.width) * kx));
    const int y1 = static_cast<int>(std::lround((f.y + f.height) * ky));
    return {x0, y0, x1 - x0, y1 - y0};
}

// --------------------------------------------------------------------------------------- SheetImage

SheetImage::SheetImage(std::shared_ptr<ImageSheet> sheet, std::size_t frameNumber, TextureFilter filter,
                       bool keepTrimmedSize)
    : Image(sheet ? sheet->texture() : nullptr, 0, 0, filter), sheet_(std::move(sheet)),
      frameNumber_(frameNumber), keepTrimmedSize_(keepTrimmedSize) {
    // The base class is built first and accepts a missing sheet, so that this check can report it.
    mv::check(sheet_ != nullptr, "ERROR : display : newImage - image sheet expected, got nil");
    mv::check(sheet_->frame(frameNumber) != nullptr,
              "ERROR : display : newImage - the sheet has no frame " + std::to_string(frameNumber));
    // Replaces the zero size given to the base class.
    showFrame(frameNumber);
}

void SheetImage::showFrame(std::size_t number, double sizeX, double sizeY) {
    // Must be set first: frame(), ownWidth() and ownHeight() below all read it. The number isn't
    // checked here.
    frameNumber_ = number;
    source = sheet_->texturePixels(frame());
    w_ = ownWidth() * sizeX;
    h_ = ownHeight() * sizeY;
}

void SheetImage::draw(Renderer& r, const Affine& m, float opacity) const {
    if (!texture_) return;
    const SheetFrame& f = frame();
    // Stretch from the frame's own size to the present one. A frame 20 wide with sourceX 10 and
    // sourceWidth 40, shown at width 80, has kx = 2 and is drawn from 20 to 60; with the trimmed
    // size kept, kx = 4 and it fills 0 to 80.
    const double kx = w_ / ownWidth(), ky = h_ / ownHeight();
    const double ox = untrimmed() ? f.sourceX : 0, oy = untrimmed() ? f.sourceY : 0;
    drawPixels(r, &source, Bounds::of(ox * kx, oy * ky, (ox + f.width) * kx, (oy + f.height) * ky), m,
               opacity);
}

// ----------------------------------------------------------------------------------------- factory

std::shared_ptr<ImageSheet> DisplayFactory::newImageSheet(const std::string& path, const mv::Table& sheet) {
    auto texture = engine_.textures().load(engine_.resourcePath(path));
    if (!texture) {
        std::fprintf(stderr, "WARNING : display : newImageSheet - cannot read image \"%s\"\n", path.c_str());
        return nullptr;
    }
    // An unreadable image gives null, but a bad record stops with an error from here.
    return ImageSheet::fromRecord(std::move(texture), sheet);
}

std::shared_ptr<SheetImage> DisplayFactory::newImage(const std::shared_ptr<ImageSheet>& sheet,
                                                     std::size_t frame, Group* parent, bool keepTrimmedSize) {
    // Tested before construction, so a missing sheet or frame gives null instead of the
    // constructor's error.
    if (!sheet || !sheet->frame(frame)) return nullptr;
    auto image = std::make_shared<SheetImage>(sheet, frame, textureFilter, keepTrimmedSize);
    (parent ? parent : engine_.stage().get())->insert(image);
    return image;
}

}  // namespace platform
