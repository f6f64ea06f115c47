/*
 * Asks once over HTTP whether the service address answers, and holds callbacks until that is
 * known. Loading the module starts the check; executeIfInternet queues pairs until answer stores
 * the result and runs the matching half of each. The web popup is separate from this and keeps
 * either a rectangle or a native panel id.
 */
#include "mvlibrary/services/MVInternet.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/NativeUI.h"
#include "platform/display/DisplayFactory.h"
#include "platform/io/Http.h"

namespace mvlibrary {

std::shared_ptr<MVInternet> MVInternet::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVInternet").as<MVInternet>();
}

void MVInternet::check() {
    const std::string& url = engine_.options().serviceUrl;
    if (url.empty()) {
        answer(false);
        return;
    }
    // The request may outlive this object, so the reply holds it weakly and is ignored once it is
    // gone.
    std::weak_ptr<MVInternet> weak = std::static_pointer_cast<MVInternet>(shared_from_this());
    engine_.http().request(platform::HttpRequest{.url = url}, [weak](const platform::HttpReply& reply) {
        if (const auto self = weak.lock()) self->answer(!reply.isError);
    });
}

void MVInternet::answer(bool reachable) {
    reachable_ = reachable;
    engine_.globals().set("internet", reachable);
    // Newest first; taken out before the calls, so a callback that asks again is answered at once.
    auto waiting = std::move(waiting_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    waiting_.clear();
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        const Callback& f = reachable ? it->first : it->second;
        if (f) f();
    }
}

std::optional<bool> MVInternet::executeIfInternet(Callback yes, Callback no) {
    if (!reachable_) {
        waiting_.emplace_back(std::move(yes), std::move(no));
        return std::nullopt;
    }
    if (*reachable_) {
        if (yes) yes();
    } else if (no) {
        no();
    }
    return *reachable_;
}

void MVInternet::showWebPopup(double x, double y, double width, double height, const std::string& url) {
    // Closes an earlier popup first, so its handle is not overwritten while it is still open.
    cancelWebPopup();
    if (engine_.globals().get("simulator").truthy()) {
        simulated_ = engine_.display().newRect(x, y, width, height);
        // With the anchor at the corner, x and y mean the top left and are set again.
        simulated_->anchorX = simulated_->anchorY = 0;
        simulated_->x = x;
        simulated_->y = y;
        return;
    }
    panel_ = engine_.nativeUI().openWebPanel(
        url, "", mv::record({{"x", x}, {"y", y}, {"width", width}, {"height", height}}),
        [](const mv::TablePtr&) { return true; });
}

void MVInternet::cancelWebPopup() {
    if (simulated_) {
        if (simulated_->alive()) simulated_->removeSelf();
        simulated_.reset();
        return;
    }
    if (panel_) engine_.nativeUI().closeWebPanel(*panel_);
    panel_.reset();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVInternet", [](platform::Engine& engine) {
    auto internet = std::make_shared<MVInternet>(engine);
    // check needs shared_from_this, so it can run only after make_shared, not in the constructor.
    internet->check();
    return mv::Value(internet);
});
}  // namespace

}  // namespace mvlibrary
