/*
 * Loads scene modules, keeps them by name, and moves between them by sending events and showing,
 * hiding or fading their views. Requests collect in queue_; update() first advances a running fade
 * and, once none is running, hands the requests to run() one by one. Listeners run in the middle
 * of these steps and may call back in, so the order of state changes around each event matters.
 */
#include "platform/app/Scenes.h"

#include <algorithm>

namespace platform {

SceneManager::SceneManager(ModuleSystem& modules, Group& root)
    : modules_(modules), group_(std::make_shared<Group>()) {
    root.insert(0, group_);
}

SceneManager::~SceneManager() {
    // Scenes may hold listeners that refer to themselves through their view: drop the views.
    for (auto& [name, scene] : scenes_)
        scene->view_.reset();
    if (group_->parent()) group_->removeSelf();
}

void SceneManager::requireExists(const std::string& name) const {
    mv::check(modules_.exists(name), "scene module '" + name + "' not found");
}

void SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    requireExists(name);
    queue_.push_back({Op::Goto, name, std::move(options)});
}

void SceneManager::showOverlay(const std::string& name, SceneOptions options) {
    requireExists(name);
    queue_.push_back({Op::ShowOverlay, name, std::move(options)});
}

void SceneManager::hideOverlay() {
    queue_.push_back({Op::HideOverlay, {}, {}});
}

ScenePtr SceneManager::scene(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second;
}

// The scene enters the map only after the type check, so a module with another kind of value
// leaves no entry behind. destroy() later uses the name stored here as the key for both map and
// module.
ScenePtr SceneManager::load(const std::string& name) {
    if (auto known = scene(name)) return known;
    const mv::Value value = modules_.require(name);
    ScenePtr scene = value.as<Scene>();
    mv::check(scene != nullptr, "module '" + name + "' is not a scene");
    scene->name_ = name;
    scenes_[name] = scene;
    return scene;
}

ScenePtr SceneManager::loadScene(const std::string& name, bool doNotLoadView, mv::Value params) {
    requireExists(name);
    ScenePtr scene = load(name);
    if (!doNotLoadView) ensureView(scene, params);
    return scene;
}

void SceneManager::send(const ScenePtr& scene, std::string_view event, const mv::Value& params,
                        const ScenePtr& parent) {
    auto e = makeEvent(event);
    e->rawset("sceneName", scene->name_);
    e->rawset("params", params);
    if (parent) e->rawset("parent", mv::Value(parent));
    const ScenePtr keep = scene;  // a listener may discard the scene
    keep->dispatchEvent(e);
}

// Sends create once per view: on a later visit the view is still there, and new params reach the
// scene only through show. The view joins the group before create goes out.
void SceneManager::ensureView(const ScenePtr& scene, const mv::Value& params) {
    if (scene->view_) return;
    scene->view_ = std::make_shared<Group>();
    scene->view_->isVisible = false;
    group_->insert(scene->view_);
    send(scene, "create", params);
}

// The caller must pass a pointer of its own, not the one in scenes_, because the name is read
// again after the erase. A scene that never had a view gets no destroy event.
void SceneManager::destroy(const ScenePtr& scene) {
    const bool hadView = scene->view_ != nullptr;
    if (hadView) send(scene, "destroy", {});
    if (scene->view_) {
        const auto view = std::move(scene->view_);
        if (view->alive()) view->removeSelf();
    }
    scenes_.erase(scene->name_);
    modules_.unload(scene->name_);
}

bool SceneManager::removeScene(const std::string& name) {
    ScenePtr s = scene(name);
    // During a fade current_ is already the new scene, so only fade_.from protects the old one,
    // which finishGoto() still needs.
    if (!s || s == current_ || s == overlay_ || s == fade_.from || s == fade_.to) return false;
    destroy(s);
    return true;
}

void SceneManager::closeOverlay() {
    if (!overlay_) return;
    const ScenePtr closing = std::move(overlay_);
    overlay_ = nullptr;
    send(closing, "hide", {}, current_);
    destroy(closing);
}

void SceneManager::finishGoto(const ScenePtr& from, const ScenePtr& to, const mv::Value& params) {
    to->view_->alpha = 1;
    send(to, "show", params);
    if (!from) return;
    if (from->view_) from->view_->isVisible = false;
    if (purgeOnSceneChange) destroy(from);
}

bool SceneManager::run(Request& r, double nowMs) {
    switch (r.op) {
    case Op::Goto: {
        // Loaded before anything is hidden: if the module fails, the current scene is left as it
        // was.
        ScenePtr to = load(r.name);
        if (to == current_) return true;  // already there
        // Closed while current_ is still the old scene, which the overlay's hide event carries as
        // parent.
        closeOverlay();
        const ScenePtr from = current_;
        if (from) {
            send(from, "hide", {});
            previous_ = from->name_;
        }
        ensureView(to, r.options.params);
        current_ = to;
        to->view_->isVisible = true;
        to->view_->toFront();
        if (r.options.time > 0) {
            to->view_->alpha = 0;
            fade_ = {true, nowMs, r.options.time, from, to, r.options.params};
            return false;
        }
        finishGoto(from, to, r.options.params);
        return true;
    }
    case Op::ShowOverlay: {
        // Closing first means that asking for the overlay already up discards it and loads it
        // again.
        closeOverlay();
        ScenePtr scene = load(r.name);
        if (scene == current_) return true;  // a scene cannot lie over itself
        ensureView(scene, r.options.params);
        overlay_ = scene;
        scene->view_->isVisible = true;
        scene->view_->toFront();
        send(scene, "show", r.options.params, current_);
        return true;
    }
    case Op::HideOverlay:
        closeOverlay();
        return true;
    }
    return true;
}

void SceneManager::update(double nowMs) {
    if (fade_.running) {
        // With start 1000 and length 500, a time of 1250 gives 0.5. run() starts a fade only for a
        // time above 0, so length is not zero here.
        const double p = std::clamp((nowMs - fade_.start) / fade_.length, 0.0, 1.0);
        if (fade_.to->view_) fade_.to->view_->alpha = p;
        if (p < 1) return;  // requests wait for the fade
        Fade done = std::move(fade_);
        // Moving leaves the running flag set, so it is cleared here, before finishGoto() calls
        // listeners.
        fade_ = {};
        finishGoto(done.from, done.to, done.params);
    }
    // Only what was asked before this update; what listeners ask now waits for the next one.
    std::deque<Request> now;
    now.swap(queue_);
    // Requests left behind by a fade, or by a listener that threw, come before those made meanwhile.
    struct Requeue {
        std::deque<Request>& now;
        std::deque<Request>& queue;
        ~Requeue() {
            while (!now.empty()) {
                // Taken from the back to keep the order: C, D left over and E newly queued become
                // C, D, E.
                queue.push_front(std::move(now.back()));
                now.pop_back();
            }
        }
    } requeue{now, queue_};
    while (!now.empty()) {
        // Popped before it runs, so a request whose listener throws is dropped, not tried again.
        Request r = std::move(now.front());
        now.pop_front();
        if (!run(r, nowMs)) break;  // a fade started: the rest waits for it
    }
}

}  // namespace platform
