#pragma once
// Draws the display tree with SDL's renderer. The content area (480 × 320 units, landscape) is
// scaled evenly to fit the picture and centred; nothing clips to it, so objects placed beyond the
// content area draw into the letterbox bars, which the screen metrics count as visible.
//
// Two back ends: a window with an accelerated, vsynced renderer, or an offscreen surface with the
// software renderer (headless). Display objects draw through the primitives below; an axis-aligned
// or merely rotated textured quad takes SDL_RenderCopyF / SDL_RenderCopyExF, anything else
// SDL_RenderGeometry.
//
// What cannot show is not drawn: a call wholly outside the target (or its clip), a fully transparent
// one, a group whose children all lie outside, and everything beneath the topmost object that paints
// the whole picture opaque. Every frame counts the pixels it draws (DrawStats), against the picture's
// own, for the benchmarks.

#include "platform/core/Geometry.h"
#include "platform/display/Display.h"

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Renderer;

inline constexpr double kContentWidth = 480, kContentHeight = 320;

// Where the content area lies in the picture.
struct ScreenMetrics {
    int pixelWidth = 960, pixelHeight = 640;
    double contentWidth = kContentWidth, contentHeight = kContentHeight;
    double scale = 2;                 // pixels per content unit
    double originX = 0, originY = 0;  // content coordinates of the picture's top-left corner (≤ 0)

    // The whole visible area in content units.
    double screenWidth() const { return pixelWidth / scale; }
    double screenHeight() const { return pixelHeight / scale; }
    Affine contentToPixels() const { return {scale, 0, 0, scale, -originX * scale, -originY * scale}; }
    Point pixelToContent(double px, double py) const { return {px / scale + originX, py / scale + originY}; }

    static ScreenMetrics fit(int pixelWidth, int pixelHeight, double contentWidth = kContentWidth,
                             double contentHeight = kContentHeight);
};

enum class TextureFilter { Nearest, Linear };

// Pixels in memory, and the renderer's texture made from them on first draw. A texture of a
// renderer that is gone is forgotten (SDL freed it with its renderer).
class Texture {
public:
    // Takes ownership of the surface.
    explicit Texture(SDL_Surface* surface);
    // An image file of that size in pixels, decoded when its pixels are first needed (drawn, read or
    // looked at), so what a screen makes but does not show yet costs its size only.
    Texture(std::string path, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return surface_ ? surface_->w : width_; }
    int height() const { return surface_ ? surface_->h : height_; }
    // Null when there are no pixels (a file that turned out unreadable when decoded).
    SDL_Surface* surface() const;
    // Replaces the pixels (takes ownership); the renderer texture is made again on next draw.
    void replace(SDL_Surface* surface);
    // The texture for this renderer, made now if needed; null when SDL refuses.
    SDL_Texture* texture(Renderer& renderer);
    // Whether every pixel is opaque: no alpha channel and no colour key, or an alpha channel that is
    // full everywhere (looked at once per surface).
    bool opaque() const;
    // The same for the pixels of `source` alone (a frame of a sheet; looked at once per rectangle).
    bool opaqueIn(const SDL_Rect& source) const;
    // Whether every pixel is fully transparent, so that drawing it changes nothing (looked at once).
    bool invisible() const;
    // Counts the changes of the pixels (replace), for pictures made from them.
    std::uint64_t version() const { return version_; }

    // The pixel bytes of every texture alive in the process (the frame-rate panel's texture memory).
    static std::size_t liveBytes();

private:
    void dropTexture();
    static void count(SDL_Surface* surface, int sign);
    mutable SDL_Surface* surface_ = nullptr;
    mutable std::string pending_;  // the file not decoded yet
    int width_ = 0, height_ = 0;
    mutable signed char opaque_ = -1;  // -1: not looked at yet
    mutable signed char invisible_ = -1;
    mutable std::vector<std::pair<SDL_Rect, bool>> opaqueParts_;
    std::uint64_t version_ = 0;
    SDL_Texture* texture_ = nullptr;
    std::weak_ptr<void> owner_;  // the renderer that made texture_
};

// One texture per image file, shared while any image uses it.
class TextureCache {
public:
    // Null when the file cannot be read as an image.
    std::shared_ptr<Texture> load(const std::string& path);
    std::size_t size() const;

private:
    std::unordered_map<std::string, std::weak_ptr<Texture>> entries_;
};

// What a frame drew: the pixels its drawing calls covered, clipped to their targets (layers and
// kept pictures included; the clear before the frame is not counted), against the picture's own.
struct DrawStats {
    double pixels = 0;
    std::uint32_t calls = 0;    // drawing calls that reached SDL
    std::uint32_t skipped = 0;  // calls and groups left out: outside, fully transparent or covered
};

// One drawing call as it reached SDL, recorded so that a frame can be drawn again straight through
// SDL (the benchmarks' measure of what the display tree adds).
struct DrawCall {
    enum class Kind { Clip, Fill, Copy, Geometry };
    Kind kind = Kind::Copy;
    SDL_Texture* texture = nullptr;
    bool hasSource = false, turned = false, clipped = false;
    SDL_Rect source{0, 0, 0, 0}, clip{0, 0, 0, 0};
    SDL_FRect dest{0, 0, 0, 0};
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeNearest;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// A picture of something drawn once into its own texture and copied while it stays the same.
// `key` stands for everything the picture shows (a Fingerprint, the placement's scale and turn, and
// its fraction of a pixel); it is kept only once the key has stayed for two frames in a row, so
// that something that changes every frame is drawn as it is, without the cost of keeping it.
class KeptPicture {
public:
    // Whether the picture of `key` is kept (show it), or worth making now (capture it, then keep).
    bool ready(std::uint64_t key) const { return picture_ && key_ == key; }
    bool wanted(std::uint64_t key) {
        const bool again = key == seen_;
        seen_ = key;
        return again;
    }
    void keep(std::uint64_t key, std::unique_ptr<Texture> picture) {
        picture_ = std::move(picture);
        key_ = key;
    }
    // Copies the kept picture with its corner on pixel (x, y) of the present target.
    void show(Renderer& renderer, int x, int y, BlendMode blend) const;
    // What `draw` draws under the matrix it is given, covering `drawn` (pixels) under `m`, drawn
    // through the kept picture. Its key is `shows` (what it shows) with the placement's scale and
    // turn, its fraction of a pixel, `opacity` and its size: moved by whole pixels, the same picture
    // is copied elsewhere. Drawn as it is while not worth keeping, or too large to keep.
    void draw(Renderer& renderer, Fingerprint shows, const Affine& m, float opacity, const Bounds& drawn,
              const std::function<void(const Affine&)>& draw);
    void forget() { picture_.reset(); }

private:
    std::unique_ptr<Texture> picture_;
    std::uint64_t key_ = 0, seen_ = 0;
};

class Renderer {
public:
    // The headless back end: the software renderer on a surface of that size. No video driver needed.
    static std::unique_ptr<Renderer> offscreen(int pixelWidth, int pixelHeight);
    // A resizable window with an accelerated, vsynced renderer (the video subsystem must be up).
    // Null, with SDL's message in `error`, when no window can be opened.
    static std::unique_ptr<Renderer> window(const std::string& title, int pixelWidth, int pixelHeight,
                                            bool fullscreen, std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool windowed() const { return window_ != nullptr; }
    SDL_Window* sdlWindow() const { return window_; }
    // SDL's renderer; what goes straight to it does not draw a pending frame first (renderWhenRead).
    SDL_Renderer* sdl() const { return renderer_; }
    const ScreenMetrics& metrics() const { return metrics_; }
    // Reads the output size again (after the window was resized).
    void refreshSize();

    // Clears to black and draws the tree under `stage`.
    void render(const Group& stage);
    // The picture is out of date: it is drawn from `stage` only when something reads or draws on
    // it (pixel, savePng, a primitive, a layer), so frames nobody looks at cost nothing (offscreen;
    // a window presents every frame). `stage` must outlive the pending draw; render() draws at once.
    void renderWhenRead(const Group& stage) { pending_ = &stage; }
    bool renderPending() const { return pending_ != nullptr; }
    // Shows the frame (windowed); a no-op offscreen.
    void present();
    // The last rendered frame as a PNG. False with a message on stderr when it cannot be written.
    bool savePng(const std::string& path);
    // The colour of one pixel of the last rendered frame (for checks): 0xRRGGBBAA.
    std::uint32_t pixel(int px, int py);

    // Drawing primitives; shapes are in the caller's box coordinates, mapped by `toPixels`.
    void fillRect(const Bounds& box, const Affine& toPixels, Color color, BlendMode blend);
    // Any simple polygon (convex or not).
    void fillPolygon(std::span<const Point> outline, const Affine& toPixels, Color color, BlendMode blend);
    // A stroke of `width` units centred on the path.
    void strokePath(std::span<const Point> path, bool closed, double width, const Affine& toPixels,
                    Color color, BlendMode blend);
    // `source` (texture pixels; null: all) drawn onto the box `dest`.
    void drawTexture(Texture& texture, const SDL_Rect* source, const Bounds& dest, const Affine& toPixels,
                     Color tint, BlendMode blend, TextureFilter filter);

    // Triangles in pixels with per-vertex colours, textured when `texture` is set (gradients,
    // tiled fills). Defined with the layers in platform/RenderLayers.cpp.
    void drawTriangles(std::span<const SDL_Vertex> vertices, std::span<const int> indices, Texture* texture,
                       BlendMode blend, TextureFilter filter = TextureFilter::Nearest);
    // Pieces of a texture onto pixel rectangles, every one clipped to `clip` (pixels).
    struct Blit {
        SDL_Rect source;
        SDL_FRect dest;
    };
    void blitClipped(Texture& texture, std::span<const Blit> blits, const SDL_Rect& clip, Color tint,
                     BlendMode blend, TextureFilter filter);

    // Layers (masks): what is drawn between beginLayer and endLayer goes to a transparent layer over
    // `region` (pixels of the present target); the layer's pixel (0, 0) is the region's corner, so
    // the caller shifts its drawing by the region's position. endLayer
    // reads the layer back with straight colour (SDL blends into it premultiplied), lets `process`
    // change its ARGB8888 pixels (row after row, region.w per row) and blends it onto the target below.
    // beginLayer answers false, and makes no layer, when the region is empty or SDL refuses.
    bool beginLayer(const SDL_Rect& region);
    void endLayer(const std::function<void(std::uint32_t* pixels, int w, int h)>& process, BlendMode blend);
    // Size in pixels of the present target: the open layer's region, else the picture.
    SDL_Point targetSize() const;
    // Clip rectangles (pixels of the present target) nest: what is drawn until the matching popClip
    // stays inside every rectangle pushed on this target. pushClip answers false, and pushes nothing,
    // when nothing of the rectangle is left to draw in.
    bool pushClip(const Bounds& pixels);
    void popClip();

    // Like endLayer, but the layer's pixels (straight colour, after `process`) become a texture of
    // their own instead of being blended: a picture to copy again later. Null when SDL refuses.
    std::unique_ptr<Texture>
    endCapture(const std::function<void(std::uint32_t* pixels, int w, int h)>& process);

    // Proves a texture belongs to this renderer and is still alive.
    const std::shared_ptr<void>& token() const { return token_; }

    // The counts of the frame drawn last (or being drawn), since render() began it.
    const DrawStats& stats() const { return stats_; }
    void countSkipped() { ++stats_.skipped; }
    // Whether any of the pixel rectangle lies inside the present target and its clip.
    bool touchesTarget(const Bounds& pixels) const;
    // Changes at every render(): drawn frames' own figures (Group::drawnBox) are kept under it. 0
    // outside render(), where the tree may have changed since.
    std::uint64_t frameStamp() const { return rendering_ ? frameStamp_ : 0; }
    // Inside `group`, the child on the way down to the object that covers the whole picture, before
    // which nothing is drawn; null when the group is not on that way.
    const DisplayObject* coverStep(const Group& group) const;

    // While `calls` is set, every drawing call is also appended to it (in picture pixels), and the
    // tree is drawn plainly: every object where it is, without masks, kept pictures or skipping, so
    // that the calls are the images themselves. Null stops.
    void record(std::vector<DrawCall>* calls) { record_ = calls; }
    bool plain() const { return record_ != nullptr; }
    // With savings off, everything is drawn as it comes, the unseen and the unchanged too (for the
    // benchmarks' figures before and after). On by default.
    void setSavings(bool on) { savings_ = on; }
    // Whether to leave out the unseen and keep pictures of the unchanged.
    bool saving() const { return savings_ && !record_; }
    // Draws recorded calls on `renderer` straight through SDL.
    static void replay(SDL_Renderer* renderer, std::span<const DrawCall> calls);

    // The kept picture of a masked object (platform/Mask.cpp); those of objects that were not drawn
    // in the frame before are dropped.
    KeptPicture& maskPicture(const DisplayObject& object);

private:
    struct Layer {
        SDL_Texture* target = nullptr;  // drawn into
        SDL_Texture* upload = nullptr;  // the processed pixels
        int w = 0, h = 0;               // texture sizes (≥ the region)
        SDL_Rect region{0, 0, 0, 0};    // in pixels of the target below
    };
    Renderer() = default;
    // Draws the picture that renderWhenRead left out of date.
    void settle() {
        if (pending_) render(*pending_);
    }
    void setDrawColor(Color c, BlendMode blend);
    void geometry(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture);
    // Reads the open layer back with straight colour into layerPixels_ and closes it.
    bool closeLayer();
    // The pixels of `px` that fall inside the present target and clip (0 when none).
    double visiblePixels(const Bounds& px) const;
    // Counts a call that draws `area` pixels of `px` (a turned picture covers less than its bounds).
    void countCall(const Bounds& px, double area);
    void recordCall(DrawCall call);
    void recordCopy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& dest, double angle,
                    SDL_RendererFlip flip, bool turned);
    void findCover(const Group& stage);

    SDL_Window* window_ = nullptr;
    SDL_Surface* target_ = nullptr;  // offscreen only
    SDL_Renderer* renderer_ = nullptr;
    ScreenMetrics metrics_;
    std::shared_ptr<void> token_ = std::make_shared<int>(0);
    std::vector<SDL_Vertex> vertices_;  // scratch
    std::vector<int> indices_;
    std::vector<Layer> layers_;  // one per nesting depth, kept for reuse (SDL frees them with the renderer)
    std::size_t openLayers_ = 0;
    std::vector<std::uint32_t> layerPixels_;
    struct Clip {
        std::size_t depth;  // the layer depth it belongs to: a layer's pixels are not the picture's
        SDL_Rect rect;
    };
    std::vector<Clip> clips_;
    // Sets SDL's clip to the innermost rectangle of the present target, or none.
    void applyClip();
    const Group* pending_ = nullptr;
    SDL_Rect drawArea_{0, 0, 0, 0};  // the present target's clip, or all of it
    DrawStats stats_;
    std::uint64_t frameStamp_ = 0;
    bool rendering_ = false;
    std::vector<DrawCall>* record_ = nullptr;
    bool savings_ = true;
    // From the stage down, each group on the way to the covering object and its child on that way.
    std::vector<std::pair<const Group*, const DisplayObject*>> coverPath_;
    struct Kept {
        KeptPicture picture;
        std::uint64_t used = 0;  // frame stamp
    };
    std::unordered_map<const DisplayObject*, Kept> maskPictures_;
};

}  // namespace platform
