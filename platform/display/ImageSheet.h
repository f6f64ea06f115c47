#pragma once
// Image sheets: one texture (shared through the engine's texture cache, one per image file) and a
// list of frames numbered from 1. Frame rectangles are in the sheet's content units; the texture may
// hold more pixels per unit (a larger variant of the same art), so rectangles are scaled to it.
//
// A packer may cut the transparent border off a frame ("trimmed"): the frame then also tells where
// its packed rectangle lay inside the whole picture (sourceX, sourceY) and how large that picture
// was (sourceWidth, sourceHeight). A SheetImage of such a frame is drawn at its packed size, offset
// by sourceX/sourceY inside its untrimmed rectangle, and the untrimmed rectangle is what its anchor,
// width, height, bounds and hit test use, so that layout treats it as the whole picture.

#include "platform/core/Value.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"

#include <memory>
#include <vector>

namespace platform {

struct SheetFrame {
    double x = 0, y = 0, width = 0, height = 0;  // the packed rectangle
    bool trimmed = false;
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;  // only when trimmed

    double untrimmedWidth() const { return trimmed ? sourceWidth : width; }
    double untrimmedHeight() const { return trimmed ? sourceHeight : height; }
};

class ImageSheet {
public:
    // Content size 0: the texture's own size in pixels.
    ImageSheet(std::shared_ptr<Texture> texture, std::vector<SheetFrame> frames, double contentWidth = 0,
               double contentHeight = 0);

    // From a sheet record {frames = {{x =, y =, width =, height = [, sourceX =, sourceY =,
    // sourceWidth =, sourceHeight =]}, ...}, sheetContentWidth =, sheetContentHeight =}. A frame with
    // sourceWidth or sourceHeight is trimmed (a missing source field means no offset / the packed
    // size). Stops with mv::Error on a frame without a positive size or outside the sheet.
    static std::shared_ptr<ImageSheet> fromRecord(std::shared_ptr<Texture> texture, const mv::Table& sheet);

    std::size_t frameCount() const { return frames_.size(); }
    // Frame `number` (1-based), or null when the sheet has no such frame.
    const SheetFrame* frame(std::size_t number) const {
        return number >= 1 && number <= frames_.size() ? &frames_[number - 1] : nullptr;
    }
    // The packed rectangle of a frame in texture pixels.
    SDL_Rect texturePixels(const SheetFrame& frame) const;

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    double contentWidth() const { return contentWidth_; }
    double contentHeight() const { return contentHeight_; }

private:
    std::shared_ptr<Texture> texture_;
    std::vector<SheetFrame> frames_;
    double contentWidth_, contentHeight_;
};

// An image of one frame of a sheet. Its own size is the frame's untrimmed size, or with
// `keepTrimmedSize` the packed size (the packed pixels alone, no offset). Setting width or height
// stretches the whole rectangle, the drawn part and its offset alike.
class SheetImage : public Image {
public:
    SheetImage(std::shared_ptr<ImageSheet> sheet, std::size_t frameNumber, TextureFilter filter,
               bool keepTrimmedSize = false);

    const std::shared_ptr<ImageSheet>& sheet() const { return sheet_; }
    std::size_t frameNumber() const { return frameNumber_; }
    const SheetFrame& frame() const { return *sheet_->frame(frameNumber_); }
    // Whether the image stands for its untrimmed rectangle (a trimmed frame without keepTrimmedSize).
    bool untrimmed() const { return frame().trimmed && !keepTrimmedSize_; }
    // The drawn (packed) part at the present size.
    double trimWidth() const { return frame().width * w_ / ownWidth(); }
    double trimHeight() const { return frame().height * h_ / ownHeight(); }

    void draw(Renderer& renderer, const Affine& toPixels, float opacity) const override;
    bool fingerprint(Fingerprint& f) const override;
    bool coversOpaquely(const Affine& toPixels, const Bounds& area) const override;

protected:
    // Shows another frame of the sheet (a valid number) at that frame's own size scaled by
    // (sizeX, sizeY).
    void showFrame(std::size_t frameNumber, double sizeX = 1, double sizeY = 1);
    double ownWidth() const { return keepTrimmedSize_ ? frame().width : frame().untrimmedWidth(); }
    double ownHeight() const { return keepTrimmedSize_ ? frame().height : frame().untrimmedHeight(); }

private:
    std::shared_ptr<ImageSheet> sheet_;
    std::size_t frameNumber_;
    bool keepTrimmedSize_;
};

}  // namespace platform
