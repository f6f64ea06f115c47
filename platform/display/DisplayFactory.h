#pragma once
// The engine's display library: every constructor puts the new object on top of `parent`
// (the stage when null) and answers it.

#include "platform/display/BitmapText.h"
#include "platform/display/Display.h"
#include "platform/display/EmbossedText.h"
#include "platform/display/Fills.h"
#include "platform/display/Image.h"
#include "platform/display/ImageSheet.h"
#include "platform/display/Mask.h"
#include "platform/display/ParticleEmitter.h"
#include "platform/display/Sprite.h"
#include "platform/display/Text.h"

#include <memory>
#include <span>
#include <string>

namespace platform {

class Engine;

class DisplayFactory {
public:
    explicit DisplayFactory(Engine& engine) : engine_(engine) {}

    std::shared_ptr<Group> newGroup(Group* parent = nullptr);
    // Centred on (x, y) with the default anchor.
    std::shared_ptr<Rect> newRect(double x, double y, double w, double h, Group* parent = nullptr);
    std::shared_ptr<RoundedRect> newRoundedRect(double x, double y, double w, double h, double radius,
                                                Group* parent = nullptr);
    std::shared_ptr<Circle> newCircle(double x, double y, double radius, Group* parent = nullptr);
    // Flat vertex list {x1, y1, x2, y2, ...}, centred on (x, y).
    std::shared_ptr<Polygon> newPolygon(double x, double y, std::span<const double> vertices,
                                        Group* parent = nullptr);
    std::shared_ptr<Line> newLine(double x1, double y1, double x2, double y2, Group* parent = nullptr);
    // An image file (relative paths from the resource folder) at its own size in pixels as units,
    // or at w × h. Null, with a warning, when the file cannot be read.
    std::shared_ptr<Image> newImage(const std::string& path, Group* parent = nullptr);
    std::shared_ptr<Image> newImage(const std::string& path, double w, double h, Group* parent = nullptr);
    std::shared_ptr<Text> newText(const TextOptions& options);
    std::shared_ptr<EmbossedText> newEmbossedText(const TextOptions& options);
    // A bitmap-font text (platform/BitmapText.h); fonts are read on first use and kept.
    std::shared_ptr<BitmapText> newBitmapText(const BitmapTextOptions& options);
    BitmapFontCache& bitmapFonts();

    // Sheets, frame images and sprites (platform/ImageSheet.h, platform/Sprite.h). The sheet's
    // texture is the one texture of that image file; `sheet` is the frame record that
    // ImageSheet::fromRecord reads. Null, with a warning, when the file cannot be read.
    std::shared_ptr<ImageSheet> newImageSheet(const std::string& path, const mv::Table& sheet);
    // An image of frame `frame` (1-based); null when the sheet has no such frame.
    std::shared_ptr<SheetImage> newImage(const std::shared_ptr<ImageSheet>& sheet, std::size_t frame,
                                         Group* parent = nullptr, bool keepTrimmedSize = false);
    std::shared_ptr<Sprite> newSprite(const std::shared_ptr<ImageSheet>& sheet,
                                      std::vector<SpriteSequence> sequences, Group* parent = nullptr);
    // Sequence records: one, or a list (SpriteSequence::listFrom).
    std::shared_ptr<Sprite> newSprite(const std::shared_ptr<ImageSheet>& sheet, const mv::Table& sequenceData,
                                      Group* parent = nullptr);
    // Steps the sprites on the frame clock; made, and hooked into the frame loop, on first use.
    SpriteAnimator& spriteAnimator();
    // Steps the particle emitters (platform/ParticleEmitter.h); made, and hooked in, on first use.
    ParticleSystem& particleSystem();

    // A mask from a grey picture (platform/Mask.h); null, with a warning, when it cannot be read.
    std::shared_ptr<Mask> newMask(const std::string& path);
    // An image fill for Rect::paint, with the wrap and filter defaults below; null, with a warning,
    // when the file cannot be read.
    std::shared_ptr<ImagePaint> newImagePaint(const std::string& path);

    // The content size that layout code reads: the configured content area until the library's screen
    // metrics replace it with the whole visible size. Drawing never reads it.
    double contentWidth = kContentWidth, contentHeight = kContentHeight;
    // Texture filtering of images made from now on (nearest by default).
    TextureFilter textureFilter = TextureFilter::Nearest;
    // Texture wrapping of image fills made from now on.
    TextureWrap textureWrapX = TextureWrap::ClampToEdge, textureWrapY = TextureWrap::ClampToEdge;

private:
    template <class T>
    std::shared_ptr<T> place(std::shared_ptr<T> object, Group* parent);

    Engine& engine_;
    std::shared_ptr<SpriteAnimator> sprites_;
    std::shared_ptr<ParticleSystem> particles_;
    std::unique_ptr<BitmapFontCache> bitmapFonts_;
};

}  // namespace platform
