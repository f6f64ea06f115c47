#pragma once
// Draws the display tree with SDL's renderer. The content area (480 × 320 units, landscape) is
// scaled evenly to fit the picture and centred; nothing clips to it, so objects placed beyond the
// content area draw into the letterbox bars, which the screen metrics count as visible.
//
// Two back ends: a window with an accelerated, vsynced renderer, or an offscreen surface with the
// software renderer (headless). Display objects draw through the primitives below; an axis-aligned
// or merely rotated textured quad takes SDL_RenderCopyF / SDL_RenderCopyExF, anything else
// SDL_RenderGeometry.

#include "platform/core/Geometry.h"
#include "platform/display/Display.h"

#include <SDL.h>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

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

    // The pixel bytes of every texture alive in the process (the frame-rate panel's texture memory).
    static std::size_t liveBytes();

private:
    void dropTexture();
    static void count(SDL_Surface* surface, int sign);
    mutable SDL_Surface* surface_ = nullptr;
    mutable std::string pending_;  // the file not decoded yet
    int width_ = 0, height_ = 0;
    mutable signed char opaque_ = -1;  // -1: not looked at yet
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

    // Proves a texture belongs to this renderer and is still alive.
    const std::shared_ptr<void>& token() const { return token_; }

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
};

}  // namespace platform
