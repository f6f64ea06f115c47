/*
 * Draws a display tree through SDL into an offscreen surface or a window. render() clears the
 * picture, looks for the topmost object that covers it opaquely and lets the stage draw itself;
 * the fill, stroke and texture calls that follow skip what cannot show, count what they draw
 * against drawArea_ and can note it as DrawCalls for replay(). A Texture holds decoded pixels and
 * makes an SDL texture from them for the renderer that asks. Copies scaled once to their shown
 * size are kept in a process-wide table and forgotten when their texture changes or goes.
 */
#include "platform/display/Renderer.h"

#include "platform/display/SdlConversions.h"

#include <SDL_image.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace platform {

// The smaller ratio makes the whole content fit and centres it; the origin is the content point at
// the picture's top left corner. 1000 × 500 pixels for 400 × 400 content give scale 1.25 and
// origin (−200, 0). Content sizes must not be zero.
ScreenMetrics ScreenMetrics::fit(int pw, int ph, double cw, double ch) {
    ScreenMetrics m;
    m.pixelWidth = std::max(pw, 1);
    m.pixelHeight = std::max(ph, 1);
    m.contentWidth = cw;
    m.contentHeight = ch;
    m.scale = std::min(m.pixelWidth / cw, m.pixelHeight / ch);
    m.originX = -(m.pixelWidth / m.scale - cw) / 2;
    m.originY = -(m.pixelHeight / m.scale - ch) / 2;
    return m;
}

// -------------------------------------------------------------------------------------------- Texture

namespace {
// Pixels are owned by the process, whatever engine made them, so their total is one count.
std::atomic<std::size_t> liveTextureBytes{0};

// Copies of textures scaled once to the size they are shown at (Renderer::drawTexture), by the part
// of which texture they copy, at which size, with which filter. Textures live on the thread that
// draws, so the table needs no lock.
struct ScaledKey {
    // Compared by address, so a texture's entries must be gone before another one can be made at
    // the same address; Texture's destructor sees to that through forgetScaled().
    const Texture* texture;
    SDL_Rect source;
    int w, h;
    bool linear;
    bool operator==(const ScaledKey& o) const {
        return texture == o.texture && SDL_RectEquals(&source, &o.source) && w == o.w && h == o.h &&
               linear == o.linear;
    }
};
struct ScaledKeyHash {
    // Hashes the same fields that operator== compares, so that equal keys land together.
    std::size_t operator()(const ScaledKey& k) const {
        std::size_t h = std::hash<const void*>{}(k.texture);
        for (int v : {k.source.x, k.source.y, k.source.w, k.source.h, k.w, k.h, static_cast<int>(k.linear)})
            h = h * 1000003u ^ static_cast<std::size_t>(v);
        return h;
    }
};
struct ScaledCopy {
    std::unique_ptr<Texture> copy;
    std::uint64_t used = 0;
    bool soft = false;  // some pixel is neither opaque nor clear
};
// Never destroyed: textures that outlive it (statics) still look into it as they go.
auto& scaledCopies = *new std::unordered_map<ScaledKey, ScaledCopy, ScaledKeyHash>;
std::uint64_t scaledClock = 0;  // frames drawn, by every renderer
// A copy not drawn for this many frames is dropped.
constexpr std::uint64_t kScaledCopyFrames = 120;

// Drops the copies `doomed` picks; they are destroyed once out of the table (a copy going looks
// into it for copies of its own).
template <class Pick>
void dropScaled(Pick doomed) {
    std::vector<std::unique_ptr<Texture>> gone;
    for (auto it = scaledCopies.begin(); it != scaledCopies.end();) {
        if (doomed(*it)) {
            gone.push_back(std::move(it->second.copy));
            it = scaledCopies.erase(it);
        } else {
            ++it;
        }
    }
}

// Walks the whole table, since a texture may have copies for several parts, sizes and filters.
void forgetScaled(const Texture* t) {
    if (!scaledCopies.empty()) dropScaled([t](const auto& e) { return e.first.texture == t; });
}
}  // namespace

// Takes ownership of the surface; null is allowed and leaves a texture without pixels.
Texture::Texture(SDL_Surface* surface) : surface_(surface) {
    count(surface_, 1);
}

// Remembers just the path and the size: the file is decoded on the first call of surface(), and
// until then its pixels do not count in liveBytes().
Texture::Texture(std::string path, int width, int height)
    : pending_(std::move(path)), width_(width), height_(height) {}

SDL_Surface* Texture::surface() const {
    if (!pending_.empty()) {
        // Emptied before the attempt, so a file that cannot be read is tried and warned about
        // once.
        const std::string path = std::exchange(pending_, {});
        surface_ = IMG_Load(path.c_str());
        if (!surface_) std::fprintf(stderr, "WARNING : display : cannot read image \"%s\"\n", path.c_str());
        count(surface_, 1);
    }
    return surface_;
}

Texture::~Texture() {
    forgetScaled(this);
    dropTexture();
    count(surface_, -1);
    if (surface_) SDL_FreeSurface(surface_);
}

// Counts pitch times height, so padding at the row ends is included: 50 rows with a pitch of 400
// are 20000 bytes. Additions and removals must pair up, since the total is unsigned.
void Texture::count(SDL_Surface* surface, int sign) {
    if (!surface) return;
    const auto bytes = static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    if (sign > 0)
        liveTextureBytes += bytes;
    else
        liveTextureBytes -= bytes;
}

std::size_t Texture::liveBytes() {
    return liveTextureBytes.load();
}

void Texture::dropTexture() {
    // A texture whose renderer is gone was freed with it.
    if (texture_ && !owner_.expired()) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    owner_.reset();
}

// Takes ownership of `surface`, which must not be the present one, as that is freed first.
// Whatever was worked out from the old pixels is dropped: scaled copies, the SDL texture, the
// pending path and the cached opacity answers.
void Texture::replace(SDL_Surface* surface) {
    forgetScaled(this);
    dropTexture();
    pending_.clear();
    count(surface_, -1);
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = surface;
    count(surface_, 1);
    opaque_ = -1;
    invisible_ = -1;
    opaqueParts_.clear();
    ++version_;
}

namespace {
// Whether every pixel of `r` has full alpha (`full`) or none (!full).
bool allAlpha(SDL_Surface* s, const SDL_Rect& r, bool full) {
    // False is the cautious answer to both questions, as it merely forgoes a shortcut; so a colour
    // key, an unknown layout or a failed lock gives false.
    if (SDL_HasColorKey(s)) return false;
    const SDL_PixelFormat* f = s->format;
    if (f->palette) {
        // Judges the entire palette, used entries or not, which avoids reading the pixels.
        return std::all_of(f->palette->colors, f->palette->colors + f->palette->ncolors,
                           [full](const SDL_Color& c) { return c.a == (full ? 255 : 0); });
    }
    // Without an alpha channel the pixels are opaque: yes to `full`, no to clear.
    if (f->Amask == 0) return full;
    const int bytes = f->BytesPerPixel;
    if (bytes != 2 && bytes != 4) return false;  // no other format with alpha is made here: do not guess
    SDL_Rect area{0, 0, 0, 0};
    const SDL_Rect whole{0, 0, s->w, s->h};
    if (!SDL_IntersectRect(&r, &whole, &area)) return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    const Uint32 want = full ? f->Amask : 0;
    bool all = true;
    for (int y = area.y; y < area.y + area.h && all; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = area.x; x < area.x + area.w && all; ++x) {
            Uint32 p = 0;
            if (bytes == 4) {
                std::memcpy(&p, row + x * 4, 4);
            } else {
                Uint16 q = 0;
                std::memcpy(&q, row + x * 2, 2);
                p = q;
            }
            all = (p & f->Amask) == want;
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return all;
}
}  // namespace

bool Texture::opaque() const {
    // −1 means not yet examined; replace() sets it back. The first call decodes a pending file and
    // may read each pixel.
    if (opaque_ < 0)
        opaque_ = surface() && allAlpha(surface_, {0, 0, surface_->w, surface_->h}, true) ? 1 : 0;
    return opaque_ == 1;
}

bool Texture::opaqueIn(const SDL_Rect& source) const {
    if (!surface()) return false;
    if (opaque()) return true;
    // The answer is kept per rectangle, so asking again for the same part costs a search of the
    // list and no pixel reads.
    for (const auto& [rect, opaque] : opaqueParts_) {
        if (SDL_RectEquals(&rect, &source)) return opaque;
    }
    const bool opaque = allAlpha(surface_, source, true);
    opaqueParts_.emplace_back(source, opaque);
    return opaque;
}

bool Texture::invisible() const {
    if (invisible_ < 0)
        invisible_ = surface() && allAlpha(surface_, {0, 0, surface_->w, surface_->h}, false) ? 1 : 0;
    return invisible_ == 1;
}

// The SDL texture belongs to one renderer, known by its token. Asked by another, it is dropped and
// uploaded anew, so alternating between two renderers uploads each time.
SDL_Texture* Texture::texture(Renderer& renderer) {
    if (texture_ && owner_.lock() == renderer.token()) return texture_;
    dropTexture();
    if (!surface()) return nullptr;
    texture_ = SDL_CreateTextureFromSurface(renderer.sdl(), surface_);
    if (texture_) owner_ = renderer.token();
    return texture_;
}

namespace {
// The width and height in a PNG file's header; nothing for a file that is not a readable PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    unsigned char h[24];
    const bool read = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || std::memcmp(h, kSignature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return std::nullopt;
    // PNG stores numbers high byte first: 0, 0, 1, 44 is 300. Putting them together by shifts
    // works on machines of either byte order.
    auto big = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) |
               (std::uint32_t{h[at + 2]} << 8) | std::uint32_t{h[at + 3]};
    };
    const std::uint32_t w = big(16), ht = big(20);
    if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(ht));
}
}  // namespace

// The cache holds textures weakly: a live one is shared, and an expired entry is overwritten by a
// fresh load.
std::shared_ptr<Texture> TextureCache::load(const std::string& path) {
    auto it = entries_.find(path);
    if (it != entries_.end()) {
        if (auto alive = it->second.lock()) return alive;
    }
    // A PNG is decoded when its pixels are first needed; its size is in its header.
    std::shared_ptr<Texture> texture;
    // Just the header has been checked here, so a PNG with damaged pixel data can yield a texture
    // whose surface() is null later.
    if (const auto size = pngSize(path)) {
        texture = std::make_shared<Texture>(path, size->first, size->second);
    } else {
        // Other formats are decoded at once. A failure is not remembered, so the next load tries
        // again.
        SDL_Surface* surface = IMG_Load(path.c_str());
        if (!surface) return nullptr;
        texture = std::make_shared<Texture>(surface);
    }
    entries_[path] = texture;
    return texture;
}

std::size_t TextureCache::size() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.expired(); }));
}

// ------------------------------------------------------------------------------------------- Renderer

std::unique_ptr<Renderer> Renderer::offscreen(int pw, int ph) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->target_ =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(pw, 1), std::max(ph, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    // On either early return the destructor frees what was already made.
    if (!r->target_) return nullptr;
    r->renderer_ = SDL_CreateSoftwareRenderer(r->target_);
    if (!r->renderer_) return nullptr;
    r->refreshSize();
    return r;
}

std::unique_ptr<Renderer> Renderer::window(const std::string& title, int pw, int ph, bool fullscreen,
                                           std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    SDL_DisplayMode desktop;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made as large as the screen and at its corner: a fullscreen window is the window manager's
        // doing, and without one (a bare X server) the window keeps the size it was made with while
        // SDL reports the screen's, so a window of the requested size would show the picture laid
        // out for the screen zoomed in one corner.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            x = y = 0;
            pw = desktop.w;
            ph = desktop.h;
        }
    }
    r->window_ = SDL_CreateWindow(title.c_str(), x, y, pw, ph, flags);
    if (!r->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    // Hardware drawing with vertical sync is tried first; the software renderer is the fallback,
    // and `error` is set when that fails as well.
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    r->refreshSize();
    return r;
}

Renderer::~Renderer() {
    // Must come first: it makes the textures' weak owners expire. Kept mask pictures are destroyed
    // after this body, and dropTexture() then leaves their SDL textures alone.
    token_.reset();  // textures made here are freed by SDL_DestroyRenderer
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (target_) SDL_FreeSurface(target_);
    if (window_) SDL_DestroyWindow(window_);
}

void Renderer::refreshSize() {
    int w = 0, h = 0;
    // The surface's own size stands in when SDL cannot tell the output size of an offscreen
    // renderer.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 && target_) {
        w = target_->w;
        h = target_->h;
    }
    metrics_ = ScreenMetrics::fit(w, h);
    applyClip();
}

KeptPicture& Renderer::maskPicture(const DisplayObject& object) {
    // Made on first use. The stamp marks it as drawn this frame, which keeps render() from
    // dropping it at the start of the next.
    Kept& kept = maskPictures_[&object];
    kept.used = frameStamp_;
    return kept.picture;
}

void Renderer::render(const Group& stage) {
    pending_ = nullptr;
    clips_.clear();
    applyClip();
    stats_ = {};
    // The table is swept once in 120 frames. At clock 240 a copy last used at 100 goes, as 220 is
    // below 240, while one used at 130 stays until the sweep at 360 unless it is drawn again.
    if (++scaledClock % kScaledCopyFrames == 0) {
        dropScaled([](const auto& e) { return e.second.used + kScaledCopyFrames < scaledClock; });
    }
    if (saving()) {
        // The pictures of masked objects the last frame that kept any did not draw are dropped.
        std::erase_if(maskPictures_, [this](const auto& e) { return e.second.used < frameStamp_; });
        // Moves on after the sweep: until here the stamp is that of the last frame that kept
        // pictures.
        ++frameStamp_;
    }
    coverPath_.clear();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // By now the picture is cleared, so a hidden stage shows as plain black.
    if (!stage.isVisible || stage.alpha <= 0) return;
    if (saving()) findCover(stage);
    rendering_ = true;
    stage.draw(*this, metrics_.contentToPixels() * stage.localTransform(),
               static_cast<float>(std::min(1.0, stage.alpha)));
    rendering_ = false;
    // The path holds plain pointers into the tree, good just for this frame.
    coverPath_.clear();
}

namespace {
bool holds(const Bounds& outer, const Bounds& inner) {
    return outer.xMin <= inner.xMin && outer.yMin <= inner.yMin && outer.xMax >= inner.xMax &&
           outer.yMax >= inner.yMax;
}

// The topmost object, in drawing order, that paints all of `area` opaque; masked objects, and the
// children of groups that are not fully opaque, are clipped inside the area or draw inside it, cannot.
void topmostCover(const Group& group, const Affine& toPixels, float opacity, const Bounds& area,
                  std::uint64_t stamp, std::vector<const DisplayObject*>& way,
                  std::vector<const DisplayObject*>& found) {
    // A clipping group can hold a cover if its clip is not turned or skewed and contains the whole
    // area.
    if (group.clip) {
        const Bounds c = toPixels.mapBounds(*group.clip);
        if (toPixels.b != 0 || toPixels.c != 0 || c.xMin > area.xMin || c.yMin > area.yMin ||
            c.xMax < area.xMax || c.yMax < area.yMax)
            return;
    }
    // Walked in drawing order, so a later find replaces an earlier one and the topmost remains.
    for (const auto& c : group.drawOrder()) {
        if (!c->isVisible || c->alpha <= 0 || c->mask) continue;
        // Opacity multiplies down the tree, and one group below 1 rules out what is inside it.
        const float o = opacity * static_cast<float>(std::min(1.0, c->alpha));
        const Affine local = toPixels * c->localTransform();
        // `way` is the path from the stage's child to the object under test, so each push needs
        // its pop.
        way.push_back(c.get());
        if (const Group* g = c->asGroup()) {
            const Bounds box = g->drawnBox(stamp);
            // A group too large to box (Group::drawnBox) is not looked into: a walk of all its children
            // every frame would cost what drawing them does.
            const bool unboxed = box.xMax == std::numeric_limits<double>::infinity();
            // A group whose drawn box does not contain the area cannot have a child that covers
            // it.
            if (o >= 1 && !box.empty() && !unboxed && holds(local.mapBounds(box), area))
                topmostCover(*g, local, o, area, stamp, way, found);
        } else if (o >= 1 && c->blendMode == BlendMode::Normal &&
                   c->coversOpaquely(local * c->boxTransform(), area)) {
            found = way;
        }
        way.pop_back();
    }
}
}  // namespace

void Renderer::findCover(const Group& stage) {
    if (stage.mask) return;
    std::vector<const DisplayObject*> way, found;
    const Bounds area = Bounds::of(0, 0, metrics_.pixelWidth, metrics_.pixelHeight);
    topmostCover(stage, metrics_.contentToPixels() * stage.localTransform(),
                 static_cast<float>(std::min(1.0, stage.alpha)), area, frameStamp_, way, found);
    // The path is turned into pairs of group and child: g, h, o becomes (stage, g), (g, h), (h,
    // o).
    const Group* parent = &stage;
    for (const DisplayObject* o : found) {
        coverPath_.emplace_back(parent, o);
        parent = o->asGroup();
    }
}

// Gives the child of `group` that is the cover or leads to it; what the group draws before that
// child ends up hidden. A layer is a picture of its own, so the path does not hold there.
const DisplayObject* Renderer::coverStep(const Group& group) const {
    if (openLayers_ > 0) return nullptr;
    for (const auto& [parent, child] : coverPath_) {
        if (parent == &group) return child;
    }
    return nullptr;
}

bool Renderer::touchesTarget(const Bounds& px) const {
    // Strict comparisons: a box that merely shares an edge with the area does not touch it.
    return !px.empty() && px.xMax > drawArea_.x && px.yMax > drawArea_.y &&
           px.xMin < drawArea_.x + drawArea_.w && px.yMin < drawArea_.y + drawArea_.h;
}

double Renderer::visiblePixels(const Bounds& px) const {
    if (px.empty()) return 0;
    const double x0 = std::max<double>(px.xMin, drawArea_.x), y0 = std::max<double>(px.yMin, drawArea_.y);
    const double x1 = std::min<double>(px.xMax, drawArea_.x + drawArea_.w);
    const double y1 = std::min<double>(px.yMax, drawArea_.y + drawArea_.h);
    return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0;
}

void Renderer::countCall(const Bounds& px, double area) {
    const double box = px.width() * px.height();
    const double shown = visiblePixels(px);
    // A triangle that fills 5000 of a 100 × 100 box, half of which is inside the draw area, counts
    // 5000 × 0.5 = 2500 pixels.
    ++stats_.calls;
    // A turned picture covers `area` of its bounds' box; the clipped share is taken as even.
    stats_.pixels += box > 0 ? shown * std::min(1.0, area / box) : 0;
}

void Renderer::recordCall(DrawCall call) {
    if (!record_) return;
    // Calls inside a layer are recorded where the layer would put them on the picture.
    if (openLayers_ > 0 && call.kind != DrawCall::Kind::Clip) {
        // Layer pixels count from the region's corner: (5, 5) in a layer at (100, 40) is recorded
        // as (105, 45).
        const SDL_Rect& r = layers_[openLayers_ - 1].region;
        call.dest.x += static_cast<float>(r.x);
        call.dest.y += static_cast<float>(r.y);
        for (auto& v : call.vertices) {
            v.position.x += static_cast<float>(r.x);
            v.position.y += static_cast<float>(r.y);
        }
    }
    record_->push_back(std::move(call));
}

// Drawing calls set the state they need, as SDL keeps what the last one left. The textures must
// still exist and belong to `r`, since an SDL texture works just with the renderer that made it.
void Renderer::replay(SDL_Renderer* r, std::span<const DrawCall> calls) {
    for (const DrawCall& c : calls) {
        switch (c.kind) {
        case DrawCall::Kind::Clip:
            SDL_RenderSetClipRect(r, c.clipped ? &c.clip : nullptr);
            break;
        case DrawCall::Kind::Fill:
            SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRectF(r, &c.dest);
            break;
        case DrawCall::Kind::Copy:
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_SetTextureScaleMode(c.texture, c.scale);
            // A null centre makes SDL turn the copy about the middle of `dest`, as drawTexture()
            // reckoned it.
            if (c.turned)
                SDL_RenderCopyExF(r, c.texture, c.hasSource ? &c.source : nullptr, &c.dest, c.angle, nullptr,
                                  c.flip);
            else
                SDL_RenderCopyF(r, c.texture, c.hasSource ? &c.source : nullptr, &c.dest);
            break;
        case DrawCall::Kind::Geometry:
            if (c.texture) {
                SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
                SDL_SetTextureAlphaMod(c.texture, c.color.a);
                SDL_SetTextureBlendMode(c.texture, c.blend);
                SDL_SetTextureScaleMode(c.texture, c.scale);
            } else {
                SDL_SetRenderDrawBlendMode(r, c.blend);
            }
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                               c.indices.data(), static_cast<int>(c.indices.size()));
            break;
        }
    }
}

void Renderer::present() {
    if (window_) SDL_RenderPresent(renderer_);
}

bool Renderer::savePng(const std::string& path) {
    settle();
    // SDL may hold draw commands back in a queue; without the flush the surface could lack the
    // latest ones.
    SDL_RenderFlush(renderer_);
    int rc;
    if (target_) {
        rc = IMG_SavePNG(target_, path.c_str());
    } else {
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, metrics_.pixelWidth, metrics_.pixelHeight, 32,
                                                           SDL_PIXELFORMAT_ARGB8888);
        if (!shot) return false;
        rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
        if (rc == 0) rc = IMG_SavePNG(shot, path.c_str());
        SDL_FreeSurface(shot);
    }
    if (rc != 0) std::fprintf(stderr, "cannot write screenshot %s: %s\n", path.c_str(), SDL_GetError());
    return rc == 0;
}

std::uint32_t Renderer::pixel(int px, int py) {
    settle();
    SDL_RenderFlush(renderer_);
    Uint32 argb = 0;
    const SDL_Rect one{px, py, 1, 1};
    if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4) != 0) return 0;
    // ARGB turned into RGBA: 0xFF112233 becomes 0x112233FF. The 0 returned on failure looks like a
    // clear pixel.
    return (argb << 8) | (argb >> 24);
}

namespace {

double cross(Point o, Point a, Point b) {
    // Twice the signed area of the triangle o, a, b; positive when it runs clockwise on screen,
    // with y downwards.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool convex(std::span<const Point> p) {
    // Convex when the turns at the corners go the same way; nearly straight corners are left out.
    // This holds for outlines that do not cross themselves.
    int sign = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double c = cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
        if (std::abs(c) < 1e-12) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

bool inTriangle(Point p, Point a, Point b, Point c) {
    const double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    // Works for either winding. A point on an edge counts as inside, which keeps triangulate()
    // from cutting an ear through it.
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Triangles of a simple polygon: a fan when convex, ear clipping otherwise.
void triangulate(std::span<const Point> p, std::vector<int>& out) {
    const int n = static_cast<int>(p.size());
    if (n < 3) return;
    if (convex(p)) {
        // Five corners give 0 1 2, 0 2 3 and 0 3 4.
        for (int i = 1; i + 1 < n; ++i)
            out.insert(out.end(), {0, i, i + 1});
        return;
    }
    // Twice the signed area; its sign tells the outline's winding, so that convex corners can be
    // told from hollow ones below.
    double area = 0;
    for (int i = 0; i < n; ++i)
        area += cross({}, p[i], p[(i + 1) % n]);
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i)
        idx[i] = i;
    const double orient = area > 0 ? 1 : -1;
    int guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
            if (cross(p[a], p[b], p[c]) * orient <= 0) continue;
            bool empty = true;
            for (int k : idx) {
                // An ear holds no other remaining corner, else cutting it would cover ground
                // outside the outline.
                if (k != a && k != b && k != c && inTriangle(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            // Start over, as the neighbours of the cut corner have new angles.
            break;
        }
        if (!clipped) break;  // not simple: draw what was found
    }
    // The last three corners are the final triangle, so six corners make four in all.
    if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
}
}  // namespace

void Renderer::setDrawColor(Color c, BlendMode blend) {
    const SDL_Color s = sdlColor(c);
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend, s.a == 255));
    SDL_SetRenderDrawColor(renderer_, s.r, s.g, s.b, s.a);
}

void Renderer::geometry(std::span<const SDL_Vertex> v, std::span<const int> i, SDL_Texture* texture) {
    if (v.empty() || i.empty()) return;
    Bounds px;
    for (const SDL_Vertex& p : v)
        px.add(Point{p.position.x, p.position.y});
    if (saving() && !touchesTarget(px)) {
        ++stats_.skipped;
        return;
    }
    double area = 0;
    // Half the cross product is a triangle's area; the sum is the share of the box that
    // countCall() takes as painted. Overlapping triangles count twice.
    for (std::size_t k = 0; k + 2 < i.size(); k += 3) {
        const SDL_FPoint a = v[i[k]].position, b = v[i[k + 1]].position, c = v[i[k + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    countCall(px, area);
    if (record_) {
        DrawCall call;
        call.kind = DrawCall::Kind::Geometry;
        call.texture = texture;
        // The state is read back from SDL, so callers must have set modulation, blend and scale
        // modes before.
        if (texture) {
            SDL_GetTextureColorMod(texture, &call.color.r, &call.color.g, &call.color.b);
            SDL_GetTextureAlphaMod(texture, &call.color.a);
            SDL_GetTextureBlendMode(texture, &call.blend);
            SDL_GetTextureScaleMode(texture, &call.scale);
        } else {
            SDL_GetRenderDrawBlendMode(renderer_, &call.blend);
        }
        // Copied, because fillPolygon() and strokePath() reuse the buffers behind these spans.
        call.vertices.assign(v.begin(), v.end());
        call.indices.assign(i.begin(), i.end());
        recordCall(std::move(call));
    }
    SDL_RenderGeometry(renderer_, texture, v.data(), static_cast<int>(v.size()), i.data(),
                       static_cast<int>(i.size()));
}

void Renderer::recordCopy(SDL_Texture* t, const SDL_Rect* source, const SDL_FRect& dest, double angle,
                          SDL_RendererFlip flip, bool turned) {
    DrawCall call;
    call.kind = DrawCall::Kind::Copy;
    call.texture = t;
    call.hasSource = source != nullptr;
    if (source) call.source = *source;
    call.dest = dest;
    call.angle = angle;
    call.flip = flip;
    call.turned = turned;
    SDL_GetTextureColorMod(t, &call.color.r, &call.color.g, &call.color.b);
    SDL_GetTextureAlphaMod(t, &call.color.a);
    SDL_GetTextureBlendMode(t, &call.blend);
    SDL_GetTextureScaleMode(t, &call.scale);
    recordCall(std::move(call));
}

void Renderer::fillRect(const Bounds& box, const Affine& m, Color color, BlendMode blend) {
    settle();
    if (m.b == 0 && m.c == 0) {
        const Bounds px = m.mapBounds(box);
        // An alpha that comes to 0 as a byte draws nothing visible, so it counts as skipped
        // wherever the rectangle lies.
        if (savings_ && (byte(color.a) == 0 || (saving() && !touchesTarget(px)))) {
            ++stats_.skipped;
            return;
        }
        const SDL_FRect r{static_cast<float>(px.xMin), static_cast<float>(px.yMin),
                          static_cast<float>(px.width()), static_cast<float>(px.height())};
        // Set before recording, which asks SDL for the blend mode in force.
        setDrawColor(color, blend);
        countCall(px, px.width() * px.height());
        if (record_) {
            DrawCall call;
            call.kind = DrawCall::Kind::Fill;
            call.dest = r;
            call.color = sdlColor(color);
            SDL_GetRenderDrawBlendMode(renderer_, &call.blend);
            recordCall(std::move(call));
        }
        SDL_RenderFillRectF(renderer_, &r);
        return;
    }
    const Point corners[] = {
        {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    fillPolygon(corners, m, color, blend);
}

void Renderer::fillPolygon(std::span<const Point> outline, const Affine& m, Color color, BlendMode blend) {
    settle();
    if (outline.size() < 3) return;
    if (savings_ && byte(color.a) == 0) {
        ++stats_.skipped;
        return;
    }
    vertices_.clear();
    indices_.clear();
    const SDL_Color c = sdlColor(color);
    for (const auto& p : outline)
        vertices_.push_back({fpoint(m.apply(p)), c, {0, 0}});
    // Triangulated in local coordinates: an affine map keeps triangles triangles, so the indices
    // fit the mapped vertices as well.
    triangulate(outline, indices_);
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend, c.a == 255));
    geometry(vertices_, indices_, nullptr);
}

void Renderer::strokePath(std::span<const Point> path, bool closed, double width, const Affine& m,
                          Color color, BlendMode blend) {
    settle();
    if (path.size() < 2 || width <= 0) return;
    if (savings_ && byte(color.a) == 0) {
        ++stats_.skipped;
        return;
    }
    vertices_.clear();
    indices_.clear();
    const SDL_Color c = sdlColor(color);
    const double half = width / 2;
    // Four points make four segments when closed, the last one back to the first, and three when
    // open.
    const std::size_t segments = closed ? path.size() : path.size() - 1;
    for (std::size_t s = 0; s < segments; ++s) {
        const Point a = path[s], b = path[(s + 1) % path.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        // Repeated points have no direction, and dividing by their length would fail.
        if (len <= 0) continue;
        // Each segment is a quad reaching half the width beyond its ends, so corners close.
        const double ux = dx / len * half, uy = dy / len * half, nx = -uy, ny = ux;
        // From (0, 0) to (10, 0) with width 4 the corners are (−2, 2), (12, 2), (12, −2) and (−2,
        // −2). The width is in local units, so it grows with m.
        const Point q[] = {{a.x - ux + nx, a.y - uy + ny},
                           {b.x + ux + nx, b.y + uy + ny},
                           {b.x + ux - nx, b.y + uy - ny},
                           {a.x - ux - nx, a.y - uy - ny}};
        // Indices count from the first corner of this quad, as segments share one buffer.
        const int base = static_cast<int>(vertices_.size());
        for (const auto& p : q)
            vertices_.push_back({fpoint(m.apply(p)), c, {0, 0}});
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend, c.a == 255));
    geometry(vertices_, indices_, nullptr);
}

namespace {
// The copy of `source` of the texture scaled to `dest`, when it is worth having (null: copy as it is).
// `largest`: the most pixels a copy may have.
Texture* scaledCopy(Texture& texture, const SDL_Rect* source, const SDL_FRect& dest, SDL_Color tint,
                    TextureFilter filter, double largest) {
    // The software renderer blends or tints a scaled copy in its slowest per-pixel loop (and, with a
    // smooth filter, scales into a new surface on every copy). Scaled once to the size shown and then
    // copied one to one, the copy takes its fast path; SDL itself scales into such a surface first when
    // a scaled copy crosses the picture's edge, or is smoothed. The pixels are the same but for one
    // case: an untinted copy that blends pixels partly transparent rounds a level apart in SDL's fast
    // one-to-one blend, so such a copy is scaled as it is drawn.
    SDL_Surface* from = texture.surface();
    if (!from || SDL_HasColorKey(from) || from->format->BytesPerPixel != 4) return nullptr;
    const int w = static_cast<int>(dest.w), h = static_cast<int>(dest.h);  // as SDL takes the rectangle
    const SDL_Rect src = source ? *source : SDL_Rect{0, 0, from->w, from->h};
    if (w <= 0 || h <= 0 || (w == src.w && h == src.h)) return nullptr;
    // A plain opaque copy is stretched fast already; and a huge one is not worth keeping.
    const bool plainCopy =
        texture.opaque() && tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    if (plainCopy || static_cast<double>(w) * h > largest) return nullptr;
    // The tint is left out of the key: copies are made untinted and tinted when drawn, so one
    // serves for each colour.
    const ScaledKey key{&texture, src, w, h, filter == TextureFilter::Linear};
    auto it = scaledCopies.find(key);
    if (it == scaledCopies.end()) {
        // The source part is cut out first, so that smoothing at its edges does not draw in
        // neighbouring pixels of the texture.
        SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        bool made = part && out;
        if (made) {
            // The pixels as they are, neither blended nor tinted.
            SDL_BlendMode blend = SDL_BLENDMODE_NONE;
            Uint8 r = 255, g = 255, b = 255, a = 255;
            // The surface belongs to the texture, so its blend mode and modulation are noted and
            // put back after the blit.
            SDL_GetSurfaceBlendMode(from, &blend);
            SDL_GetSurfaceColorMod(from, &r, &g, &b);
            SDL_GetSurfaceAlphaMod(from, &a);
            SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
            SDL_SetSurfaceColorMod(from, 255, 255, 255);
            SDL_SetSurfaceAlphaMod(from, 255);
            SDL_Rect s = src;
            made = SDL_BlitSurface(from, &s, part, nullptr) == 0;
            SDL_SetSurfaceBlendMode(from, blend);
            SDL_SetSurfaceColorMod(from, r, g, b);
            SDL_SetSurfaceAlphaMod(from, a);
            SDL_Rect d{0, 0, w, h};
            SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
            if (made)
                made = (filter == TextureFilter::Linear ? SDL_SoftStretchLinear(part, nullptr, out, &d)
                                                        : SDL_BlitScaled(part, nullptr, out, &d)) == 0;
        }
        if (part) SDL_FreeSurface(part);
        if (!made) {
            // Freed here since no Texture owns it yet; the caller then draws the ordinary way.
            if (out) SDL_FreeSurface(out);
            return nullptr;
        }
        bool soft = false;
        for (int y = 0; y < h && !soft; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(out->pixels) + static_cast<std::ptrdiff_t>(y) * out->pitch);
            for (int x = 0; x < w && !soft; ++x) {
                const std::uint32_t a = row[x] >> 24;
                soft = a != 0 && a != 255;
            }
        }
        it = scaledCopies.emplace(key, ScaledCopy{std::make_unique<Texture>(out), 0, soft}).first;
    }
    // Stamped before the test below, so an entry that is turned down stays in the table and is not
    // built again on each draw.
    it->second.used = scaledClock;
    const bool untinted = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    if (it->second.soft && untinted && filter == TextureFilter::Nearest) return nullptr;
    return it->second.copy.get();
}
}  // namespace

// Takes one of three routes by the shape of m: a plain copy, a turned or mirrored copy, or a quad
// when m skews. Draws nothing if the SDL texture cannot be made.
void Renderer::drawTexture(Texture& texture, const SDL_Rect* source, const Bounds& dest, const Affine& m,
                           Color tint, BlendMode blend, TextureFilter filter) {
    settle();
    if (dest.empty()) return;
    const SDL_Color c = sdlColor(tint);
    // Nothing of it would show: fully transparent, or wholly outside the target.
    if (savings_ && (c.a == 0 || texture.invisible() || (saving() && !touchesTarget(m.mapBounds(dest))))) {
        ++stats_.skipped;
        return;
    }
    SDL_Texture* t = texture.texture(*this);
    if (!t) return;
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    SDL_SetTextureBlendMode(t, sdlBlend(blend, c.a == 255 && texture.opaque()));
    SDL_SetTextureScaleMode(t, filter == TextureFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);

    // Fast path: axis-aligned and not mirrored.
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
        const Bounds px = m.mapBounds(dest);
        const SDL_FRect r{static_cast<float>(px.xMin), static_cast<float>(px.yMin),
                          static_cast<float>(px.width()), static_cast<float>(px.height())};
        countCall(px, px.width() * px.height());
        // Offscreen only: a window's renderer scales as it copies.
        const double largest = 4.0 * metrics_.pixelWidth * metrics_.pixelHeight;
        // `largest` is four times the picture: 1,920,000 pixels at 800 × 600.
        if (Texture* scaled =
                saving() && target_ ? scaledCopy(texture, source, r, c, filter, largest) : nullptr) {
            SDL_Texture* st = scaled->texture(*this);
            if (st) {
                SDL_SetTextureColorMod(st, c.r, c.g, c.b);
                SDL_SetTextureAlphaMod(st, c.a);
                SDL_SetTextureBlendMode(st, sdlBlend(blend, c.a == 255 && texture.opaque()));
                SDL_RenderCopyF(renderer_, st, nullptr, &r);
                return;
            }
        }
        if (record_) recordCopy(t, source, r, 0, SDL_FLIP_NONE, false);
        SDL_RenderCopyF(renderer_, t, source, &r);
        return;
    }
    // The lengths that m gives the two unit axes; they stay at right angles when the dot product
    // below is nearly zero, with a tolerance that grows with the scale.
    const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    const bool orthogonal = std::abs(m.a * m.c + m.b * m.d) <= 1e-9 * std::max(1.0, sx * sy);
    if (orthogonal && sx > 0 && sy > 0) {
        // Rotated and/or mirrored without skew: one copy with an angle and a flip.
        const Point centre = m.apply({(dest.xMin + dest.xMax) / 2, (dest.yMin + dest.yMax) / 2});
        // The rectangle is laid out unturned round the mapped centre, because SDL turns it about
        // its middle.
        const double w = dest.width() * sx, h = dest.height() * sy;
        const SDL_FRect r{static_cast<float>(centre.x - w / 2), static_cast<float>(centre.y - h / 2),
                          static_cast<float>(w), static_cast<float>(h)};
        const double angle = std::atan2(m.b, m.a) * 180.0 / M_PI;
        // A mirror is shown as a vertical flip before the turn: with a = −1 and d = 1 the angle is
        // 180, and flip and turn together mirror left to right.
        const SDL_RendererFlip flip = m.determinant() < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        countCall(m.mapBounds(dest), w * h);
        if (record_) recordCopy(t, source, r, angle, flip, true);
        SDL_RenderCopyExF(renderer_, t, source, &r, angle, nullptr, flip);
        return;
    }
    // Skewed (non-uniform scale under a rotation): a textured quad.
    int tw = 0, th = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    const SDL_Rect all{0, 0, tw, th};
    const SDL_Rect& s = source ? *source : all;
    // SDL_RenderGeometry takes texture coordinates as fractions: x 16 in a texture 64 wide is
    // 0.25.
    const float u0 = static_cast<float>(s.x) / tw, v0 = static_cast<float>(s.y) / th;
    const float u1 = static_cast<float>(s.x + s.w) / tw, v1 = static_cast<float>(s.y + s.h) / th;
    // The tint goes into the vertices, as SDL_RenderGeometry ignores the texture's own modulation.
    const SDL_Vertex v[] = {
        {fpoint(m.apply({dest.xMin, dest.yMin})), c, {u0, v0}},
        {fpoint(m.apply({dest.xMax, dest.yMin})), c, {u1, v0}},
        {fpoint(m.apply({dest.xMax, dest.yMax})), c, {u1, v1}},
        {fpoint(m.apply({dest.xMin, dest.yMax})), c, {u0, v1}},
    };
    const int idx[] = {0, 1, 2, 0, 2, 3};
    geometry(v, idx, t);
}

}  // namespace platform
