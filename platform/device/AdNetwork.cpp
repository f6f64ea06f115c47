/*
 * Fetches ads from one service host and shows them on the engine's stage. load() asks for a JSON
 * description and described() checks it; then downloadNext(), decode() and decoded() take turns,
 * one picture at a time, until the ad is complete or fail() gives a reason, with a shared Pending
 * carrying the state between callbacks. showFullScreen() puts up a finished ad, which step()
 * drives every frame until end() removes it and reports the ending; showBanner() hands over a
 * group and keeps nothing. Callbacks hold the network weakly, so a shared_ptr must own it, and
 * answers that arrive after it is gone are dropped.
 */
#include "platform/device/AdNetwork.h"

#include "platform/app/Engine.h"
#include "platform/core/Print.h"
#include "platform/device/NativeModules.h"
#include "platform/device/PageLimits.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Text.h"
#include "platform/io/Files.h"
#include "platform/io/Http.h"
#include "platform/time/Clock.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>

namespace platform {

namespace {

// A path on the service host as a description may name it: plain segments of letters, digits, '.',
// '_' and '-', none of them "." or "..", so the address stays on the host that served it.
bool plainPath(const std::string& path) {
    if (path.empty() || path.size() > 200) return false;
    std::size_t start = path[0] == '/' ? 1 : 0;
    // Using <= lets the loop see the empty segment after a trailing '/': for "a/" the second pass
    // starts at 2, finds an empty segment and refuses. For "a/b.png" the segments start at 0 and
    // 2, and start then becomes 8, past the size of 7, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (const char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '.' || c == '_' || c == '-';
            if (!ok) return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

// A load under way: the description first, then its images one by one.
struct AdNetwork::Pending {
    std::string network, kind;
    Loaded done;
    std::shared_ptr<ServedAd> ad;
    std::vector<std::string> paths;  // the images on the host
    // Index in paths of the picture being fetched; decoded() advances it once that picture is
    // read, so the ad keeps the host's order.
    std::size_t next = 0;
    std::uint64_t pixels = 0;  // of the pictures read so far
};

// A downloaded picture being read on a worker thread.
struct AdNetwork::Decoding {
    std::shared_ptr<Pending> p;
    std::string file;
    // Destroying a future from std::async waits for its task, so dropping a Decoding can block
    // until the worker has finished.
    std::future<Picture> picture;
};

// The full-screen ad on show.
struct AdNetwork::Screen {
    std::shared_ptr<ServedAd> ad;
    FullScreen how;
    std::shared_ptr<Group> group;
    std::vector<std::shared_ptr<Image>> frames;
    std::shared_ptr<Text> countdown;
    double startMs = 0;
    std::size_t shown = 0;
    // Tells this screen from a later one, so that a deferred ending cannot hit the wrong ad.
    std::uint64_t id = 0;
};

// Stripping trailing slashes leaves exactly one '/' where base_ is joined to a path, and an
// address made of slashes alone counts as none.
AdNetwork::AdNetwork(Engine& engine, double timeoutSeconds)
    : engine_(engine), base_(engine.options().serviceUrl), timeoutSeconds_(timeoutSeconds) {
    while (!base_.empty() && base_.back() == '/')
        base_.pop_back();
}

// Nothing of the engine is touched here: the natives that hold the network go with the engine.
AdNetwork::~AdNetwork() = default;

void AdNetwork::load(const std::string& network, const std::string& kind, Loaded done) {
    auto p = std::make_shared<Pending>();
    p->network = network;
    p->kind = kind;
    p->done = std::move(done);
    if (base_.empty()) {
        // No host to ask: the load fails as an unreachable one would, on the next poll.
        const std::weak_ptr<AdNetwork> weak = weak_from_this();
        engine_.nativeModules().post([weak, p] {
            if (auto self = weak.lock()) self->fail(p, "no service host");
        });
        return;
    }
    HttpRequest request;
    request.url = base_ + "/adnetwork/" + network + "/" + kind + ".json";
    request.timeoutSeconds = timeoutSeconds_;
    request.decodeJson = true;
    const std::weak_ptr<AdNetwork> weak = weak_from_this();
    // The checks go from transport to status to content, so the reason names the first stage that
    // failed. A 200 whose body gave no JSON ends as "not an ad".
    engine_.http().request(std::move(request), [weak, p](const HttpReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        if (reply.isError) return self->fail(p, "no answer (" + reply.response + ")");
        if (reply.status != 200) return self->fail(p, "no fill");
        if (!reply.json) return self->fail(p, "not an ad");
        self->described(p, *reply.json);
    });
}

void AdNetwork::fail(const std::shared_ptr<Pending>& p, const std::string& reason) {
    print(engine_, "AdNetwork: " + p->network + " " + p->kind + ": " + reason);
    if (auto done = std::move(p->done)) done(nullptr, reason);
}

void AdNetwork::described(const std::shared_ptr<Pending>& p, const mv::Value& description) {
    const mv::TablePtr d = description.tableOr(nullptr);
    const mv::TablePtr images = d ? d->get("images").tableOr(nullptr) : nullptr;
    // The description must repeat the kind that was asked for. Missing fields fall back to values
    // that fail this test: no "ad" gives an empty string, no "images" table gives null.
    if (!d || d->get("ad").stringOr("") != p->kind || !images || images->length() == 0 ||
        images->length() > kMaxImages)
        return fail(p, "not an ad");
    for (const mv::Value& image : images->items()) {
        if (!image.isString() || !plainPath(image.string())) return fail(p, "not an ad");
        p->paths.push_back(image.string());
    }
    auto ad = std::make_shared<ServedAd>();
    ad->network = p->network;
    ad->kind = p->kind;
    if (p->kind == "video") {
        const double seconds = d->get("seconds").numberOr(0);
        // Written as a negated range so that a NaN, which compares false here, is refused too. A
        // length of 0 would end the video in its first step().
        if (!(seconds > 0 && seconds <= kMaxVideoSeconds)) return fail(p, "not an ad");
        ad->seconds = seconds;
    }
    if (p->kind == "banner") {
        const double w = d->get("width").numberOr(320), h = d->get("height").numberOr(50);
        if (!(w > 0 && w <= 2048 && h > 0 && h <= 2048)) return fail(p, "not an ad");
        ad->width = w;
        ad->height = h;
    }
    p->ad = std::move(ad);
    downloadNext(p);
}

void AdNetwork::downloadNext(const std::shared_ptr<Pending>& p) {
    // This is also how a load ends. With three paths the calls see next as 0, 1, 2 and then 3,
    // which delivers the ad.
    if (p->next == p->paths.size()) {
        if (auto done = std::move(p->done)) done(std::move(p->ad), std::string());
        return;
    }
    const std::string& path = p->paths[p->next];
    std::error_code ec;
    const std::string folder =
        std::filesystem::absolute(engine_.folders().location(Folder::Temporary) + "/adnetwork", ec).string();
    std::filesystem::create_directories(folder, ec);
    const std::string extension = std::filesystem::path(path).extension().string();
    // A new name for every picture: the texture cache knows pictures by their file's name.
    const std::string name = p->network + "-" + p->kind + "-" + std::to_string(++serial_) + extension;
    HttpRequest request;
    // base_ has no trailing '/', so a leading one is dropped here: "/a/b.png" and "a/b.png" ask
    // for the same address.
    request.url = base_ + "/" + (path[0] == '/' ? path.substr(1) : path);
    request.timeoutSeconds = timeoutSeconds_;
    request.download = HttpRequest::Download{folder + "/" + name, name, "TemporaryDirectory"};
    const std::weak_ptr<AdNetwork> weak = weak_from_this();
    engine_.http().request(std::move(request), [weak, p, file = folder + "/" + name](const HttpReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        if (reply.isError && reply.status < 0) return self->fail(p, "no answer (" + reply.response + ")");
        if (reply.isError || reply.status != 200) return self->fail(p, "not an ad");
        self->decode(p, file);
    });
}

void AdNetwork::decode(const std::shared_ptr<Pending>& p, const std::string& file) {
    // The pictures of one ad are held to the limits of one web page's, and read away from the
    // frame loop; the size a file declares is checked before its pixels are allocated.
    const PageLimits limits;
    // The pixel budget is per ad, so what earlier pictures used is taken off. The test guards the
    // unsigned subtraction: with a limit of 100 and 130 used, it would wrap to a huge number
    // instead of giving 0.
    const std::uint64_t left = limits.maxPicturePixels > p->pixels ? limits.maxPicturePixels - p->pixels : 0;
    auto decoding = std::make_unique<Decoding>();
    decoding->p = p;
    decoding->file = file;
    // The worker gets copies of the path and the limits and touches neither p nor the network, so
    // no lock is needed. An unreadable file comes back as an empty Picture, which decoded() turns
    // into a failure.
    decoding->picture = std::async(std::launch::async, [file, side = limits.maxPictureSide, left] {
        auto bytes = files::read(file, nullptr, kMaxReplyBytes);
        // Read now, the picture lives in the ad's texture: the file is not needed again.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return bytes ? decodePicture(*bytes, side, left) : Picture(nullptr, SDL_FreeSurface);
    });
    // A headless run takes the picture in the frame its download arrived in, so it repeats.
    if (engine_.headless()) return decoded(*decoding);
    decoding_.push_back(std::move(decoding));
    if (!decodeStepId_) {
        const std::weak_ptr<AdNetwork> weak = weak_from_this();
        decodeStepId_ = engine_.addFrameStep(FramePhase::EnterFrame, [weak](double) {
            auto self = weak.lock();
            if (!self) return;
            // Finished decodings leave the list before they are handled: decoded() may run a
            // caller's callback or start another download, and an entry added to decoding_ during
            // the loop could invalidate its iterators.
            std::vector<std::unique_ptr<Decoding>> ready;
            for (auto it = self->decoding_.begin(); it != self->decoding_.end();) {
                if ((*it)->picture.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                    ready.push_back(std::move(*it));
                    it = self->decoding_.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto& d : ready)
                self->decoded(*d);
        });
    }
}

void AdNetwork::decoded(Decoding& d) {
    Picture picture = d.picture.get();
    if (!picture) return fail(d.p, "not an ad");
    // Widened before multiplying, since 50000 by 50000 is 2500000000 and does not fit a 32-bit
    // int.
    d.p->pixels += static_cast<std::uint64_t>(picture->w) * static_cast<std::uint64_t>(picture->h);
    // The worker has already removed this file; the entry stays as the sign, tested before
    // showing, that the ad has pictures.
    d.p->ad->images.push_back(d.file);
    d.p->ad->textures.push_back(std::make_shared<Texture>(picture.release()));
    ++d.p->next;
    downloadNext(d.p);
}

bool AdNetwork::showFullScreen(const std::shared_ptr<ServedAd>& ad, FullScreen how) {
    // A refusal leaves how.ended uncalled, so the caller has to act on the false.
    if (screen_ || !ad || ad->images.empty()) return false;
    auto screen = std::make_unique<Screen>();
    screen->ad = ad;
    screen->how = std::move(how);
    screen->id = ++serial_;
    const ScreenMetrics m = engine_.screen();
    const double left = m.originX, top = m.originY, w = m.screenWidth(), h = m.screenHeight();
    DisplayFactory& display = engine_.display();
    screen->group = display.newGroup(engine_.stage().get());
    Group* group = screen->group.get();

    const std::weak_ptr<AdNetwork> weak = weak_from_this();
    auto veil = display.newRect(left, top, w, h, group);
    veil->anchorX = veil->anchorY = 0;
    veil->setFillColor(0, 0, 0, 1);
    // The ad takes every touch; a tap on an interstitial's picture is a click.
    const bool video = screen->how.video;
    veil->addEventListener("touch", mv::Value([weak, video](mv::Args a) -> mv::Value {
                               const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr);
                               // A weak pointer avoids a cycle: the network owns the screen, the
                               // screen its group, and the group's objects their listeners.
                               auto self = weak.lock();
                               if (self && e && !video && e->string("phase") == "ended")
                                   self->endLater(Ending::Clicked);
                               return true;
                           }));

    for (const auto& texture : ad->textures) {
        auto image =
            std::make_shared<Image>(texture, texture->width(), texture->height(), display.textureFilter);
        group->insert(image);
        // The picture fits the window, its proportions kept.
        const double scale = std::min(w / image->width(), h / image->height());
        image->xScale = image->yScale = scale;
        image->x = left + w / 2;
        image->y = top + h / 2;
        image->isVisible = screen->frames.empty();
        screen->frames.push_back(std::move(image));
    }

    if (!video || screen->how.closable) {
        const double size = 24;
        auto box = display.newRect(left + w - 6 - size, top + 6, size, size, group);
        box->anchorX = box->anchorY = 0;
        box->setFillColor(0.1, 0.1, 0.1, 0.85);
        box->setStrokeColor(1, 1, 1, 1);
        box->strokeWidth = 1.5;
        // Returning true stops the touch here; if it went on to the veil, closing an interstitial
        // would also ask for a click.
        box->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                                  const mv::TablePtr e = mv::arg(a, 0).tableOr(nullptr);
                                  auto self = weak.lock();
                                  if (self && e && e->string("phase") == "ended")
                                      self->endLater(Ending::Closed);
                                  return true;
                              }));
        auto cross = display.newText({.text = "X",
                                      .x = left + w - 6 - size / 2,
                                      .y = top + 6 + size / 2,
                                      .fontSize = 14,
                                      .parent = group});
        cross->setFillColor(1, 1, 1, 1);
    }
    if (video) {
        screen->countdown =
            display.newText({.text = "", .x = left + 8, .y = top + 8, .fontSize = 14, .parent = group});
        screen->countdown->anchorX = screen->countdown->anchorY = 0;
        screen->countdown->setFillColor(1, 1, 1, 1);
    }
    screen->startMs = engine_.clock().nowMs();
    screen_ = std::move(screen);
    // Run once now so that the ad is in front and the countdown filled in before the next frame;
    // it works on screen_, which must be set first.
    step();
    if (!stepId_) {
        stepId_ = engine_.addFrameStep(FramePhase::EnterFrame, [weak](double) {
            if (auto self = weak.lock()) self->step();
        });
    }
    return true;
}

double AdNetwork::secondsLeft() const {
    if (!screen_ || !screen_->how.video) return 0;
    const double elapsed = (engine_.clock().nowMs() - screen_->startMs) / 1000;
    return std::max(0.0, screen_->ad->seconds - elapsed);
}

void AdNetwork::step() {
    if (!screen_) return;
    // Above whatever the game put on the stage since.
    screen_->group->toFront();
    if (!screen_->how.video) return;
    const double left = secondsLeft();
    if (left <= 0) return end(Ending::Finished);
    const double length = screen_->ad->seconds;
    const std::size_t n = screen_->frames.size();
    if (n > 0) {
        // Divides the length evenly among the pictures: 2.5 s into a 6 s video with 3 pictures,
        // 2.5 / 6 * 3 is 1.25, so picture 1 shows, and the 3.5 s left are displayed as 4. The min
        // keeps rounding near the end from reaching index n.
        const auto frame = std::min(n - 1, static_cast<std::size_t>((length - left) / length * n));
        if (frame != screen_->shown) {
            screen_->frames[screen_->shown]->isVisible = false;
            screen_->frames[frame]->isVisible = true;
            screen_->shown = frame;
        }
    }
    screen_->countdown->setText(std::to_string(static_cast<int>(std::ceil(left))));
}

void AdNetwork::endLater(Ending ending) {
    // Not inside the touch that asked: the screen's objects are still being dispatched to.
    const std::weak_ptr<AdNetwork> weak = weak_from_this();
    // Two taps may both queue an ending before the first runs; the id makes the second do nothing,
    // even if a new ad has gone up in between. Ids start at 1, so the 0 for no screen matches
    // none.
    const std::uint64_t shown = screen_ ? screen_->id : 0;
    engine_.defer([weak, shown, ending] {
        auto self = weak.lock();
        if (self && self->screen_ && self->screen_->id == shown) self->end(ending);
    });
}

void AdNetwork::end(Ending ending) {
    if (!screen_) return;
    // The screen is taken out of screen_ and off the stage, and its step removed, before the
    // caller hears of it: ended may show the next ad straight away, which needs screen_ empty and
    // stepId_ at 0.
    auto screen = std::move(screen_);
    screen_.reset();
    screen->group->removeSelf();
    if (stepId_) {
        engine_.removeFrameStep(stepId_);
        stepId_ = 0;
    }
    if (screen->how.ended) screen->how.ended(ending);
}

// The network keeps no hold on a banner, so several can be up at once. A banner is brought to the
// front once, whereas a full-screen ad returns to the front each frame and so covers it.
std::shared_ptr<Group> AdNetwork::showBanner(const std::shared_ptr<ServedAd>& ad, double x, double y) {
    if (!ad || ad->images.empty()) return nullptr;
    DisplayFactory& display = engine_.display();
    auto group = display.newGroup(engine_.stage().get());
    // Drawn from the first picture alone, at the size the description gave, whatever the picture's
    // own pixels.
    auto image = std::make_shared<Image>(ad->textures.front(), ad->width, ad->height, display.textureFilter);
    group->insert(image);
    if (image) {
        image->anchorX = image->anchorY = 0;
        image->x = x;
        image->y = y;
        image->addEventListener("touch", mv::Value([](mv::Args) -> mv::Value { return true; }));
    }
    group->toFront();
    return group;
}

}  // namespace platform
