/*
 * Keeps live images for just the part of a big map that lies near the screen, and trades them as
 * the map moves. `create` builds the group and runs `initialize`, which measures the map's extent
 * and makes the images already within reach. From then on `onMoving` applies the same reach test
 * to the elements and makes or destroys images where the answer changed. `elements_` and `images_`
 * run in parallel: slot i belongs to table entry i + 1.
 */
#include "mvlibrary/world/MVGroupManager.h"

#include "mvlibrary/core/MVScreenDimensions.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <algorithm>
#include <limits>

namespace mvlibrary {

std::shared_ptr<MVGroupManager> MVGroupManager::create(platform::Engine& engine,
                                                       const mv::TablePtr& options) {
    mv::check(options != nullptr, "ERROR : MVGroupManager : new - an options table is expected");
    auto m = std::make_shared<MVGroupManager>(engine);
    m->elements_ = options->table("elements");
    if (!m->elements_) m->elements_ = mv::table();
    // The listener is stored in the manager itself, so a strong pointer here would form a cycle
    // and keep the manager alive. `touch` is read at each event, so the owner can set or replace
    // it after `create`.
    const std::weak_ptr<MVGroupManager> weak = m;
    m->addEventListener("touch", mv::Value([weak](mv::Args a) -> mv::Value {
                            auto self = weak.lock();
                            if (!self || !self->touch.isFunction()) return {};
                            return self->touch.call(a);
                        }));
    m->initialize();
    return m;
}

bool MVGroupManager::isOutOfScreen(const mv::Table& e) const {
    return outOfReach(e, screen::currentScreen(engine_), localToContent(0, 0));
}

bool MVGroupManager::outOfReach(const mv::Table& e, const screen::ScreenDimensions& s, platform::Point o) {
    // The origin turns the element's place into content coordinates. To the left and above, the
    // element's own size widens the limit, since its far edge counts there: with screenLeft 0 and
    // width 50, ex = -150 is still within reach and -151 is out.
    const double ex = e.number("x") + o.x, ey = e.number("y") + o.y;
    return ex > s.screenRight + kReach || ex < s.screenLeft - e.number("width") - kReach ||
           ey < s.screenTop - e.number("height") - kReach || ey > s.screenBottom + kReach;
}

void MVGroupManager::make(std::size_t i) {
    const mv::TablePtr e = elements_->table(static_cast<double>(i + 1));
    const mv::Value args[] = {mv::Value(e)};
    const mv::Value create = e->get("create");
    auto image = create.isFunction() ? create.call(mv::Args(args, 1)).as<platform::DisplayObject>() : nullptr;
    // The slot stays null when no image comes back, so `onMoving` tries the element again at each
    // move while it is within reach.
    if (!image) return;
    insert(image);
    if (e->boolean("isForeground")) {
        image->toFront();
    } else {
        image->toBack();
    }
    image->x = e->number("x");
    image->y = e->number("y");
    images_[i] = std::move(image);
}

void MVGroupManager::initialize() {
    const std::size_t n = elements_->length();
    images_.assign(n, nullptr);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starting from infinities lets the first element set all four limits, even on a map wholly at
    // negative coordinates. An empty map would keep them, hence the reset to 0 after the loop.
    minX_ = minY_ = inf;
    maxX_ = maxY_ = -inf;
    for (std::size_t i = 0; i < n; ++i) {
        const mv::TablePtr e = elements_->table(static_cast<double>(i + 1));
        mv::check(e != nullptr, "ERROR : MVGroupManager : new - element " + std::to_string(i + 1) +
                                    " is not a description");
        minX_ = std::min(minX_, e->number("x"));
        maxX_ = std::max(maxX_, e->number("x") + e->number("width"));
        minY_ = std::min(minY_, e->number("y"));
        maxY_ = std::max(maxY_, e->number("y") + e->number("height"));
        if (!isOutOfScreen(*e)) make(i);
    }
    if (n == 0) minX_ = minY_ = maxX_ = maxY_ = 0;
    // The map's content spans the whole map even where no image is live.
    auto span = std::make_shared<platform::Rect>(getWidth(), getHeight());
    span->anchorX = span->anchorY = 0;
    span->x = minX_;
    span->y = minY_;
    span->isVisible = false;
    insert(span);
}

bool MVGroupManager::onMoving(const mv::TablePtr&) {
    // The screen and the origin once per move, not once per element.
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    const platform::Point o = localToContent(0, 0);
    for (std::size_t i = 0; i < images_.size(); ++i) {
        const mv::TablePtr e = elements_->table(static_cast<double>(i + 1));
        const bool out = outOfReach(*e, s, o);
        if (images_[i] && out) {
            const mv::Value args[] = {mv::Value(e)};
            if (e->get("destroy").isFunction()) e->get("destroy").call(mv::Args(args, 1));
            // Dropping the reference also marks the element as not live, so it is made anew when
            // it comes back within reach.
            images_[i].reset();
        } else if (!images_[i] && !out) {
            make(i);
        }
    }
    return true;
}

std::size_t MVGroupManager::liveCount() const {
    return static_cast<std::size_t>(
        std::count_if(images_.begin(), images_.end(), [](const auto& p) { return p; }));
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVGroupManager", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        return mv::Value(MVGroupManager::create(*e, mv::arg(a, 0).tableOr(nullptr)));
    });
    return mv::Value(mv::record({{"new", make}}));
});
}  // namespace

}  // namespace mvlibrary
