#pragma once
// The scene manager: scenes are modules whose value is a Scene; the manager loads them, gives each
// a view (a display group), and moves between them with these events, dispatched on the scene:
//
//   create   the view was just made; build the scene's display objects into it
//   show     the scene became the current one (or the overlay)
//   hide     the scene stops being the current one (or the overlay)
//   destroy  the scene is discarded: its view goes away and its module is unloaded, so the next
//            visit loads it afresh
//
// Each event is a record {name, sceneName, params} (and `parent`, the scene below, for overlays);
// params is the very value given to the request.
//
// A change (gotoScene, showOverlay, hideOverlay) is never made inside the call that asks for it:
// it is queued and made by the next update(), in the order asked; a change asked for during an
// update waits for the next one. Changing from A to B runs: A hide, B create (first visit) and
// show, then A's view is hidden, and A destroyed when purgeOnSceneChange is set. With a time, B's
// view fades in over A for that long; B's show and A's end come when the fade is done.
//
// The frame loop calls update(now) once per frame.

#include "platform/core/Events.h"
#include "platform/core/Modules.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace platform {

// What a scene module answers, e.g.
//   RegisterModule r("Screens.ScreenHome.ScreenHome", [](Engine&) {
//       auto scene = std::make_shared<platform::Scene>();
//       scene->addEventListener("create", ...);
//       return scene;
//   });
class Scene : public mv::Object, public EventDispatcher {
public:
    std::string_view typeName() const override { return "scene"; }
    const std::string& name() const { return name_; }
    // Null until the scene is created (a preload without view leaves it null).
    const std::shared_ptr<Group>& view() const { return view_; }

private:
    friend class SceneManager;
    std::string name_;
    std::shared_ptr<Group> view_;
};
using ScenePtr = std::shared_ptr<Scene>;

struct SceneOptions {
    double time = 0;  // ms of the fade-in of the new scene; 0 changes at once
    mv::Value params;
};

class SceneManager {
public:
    // The manager keeps its scenes' views in a group of its own, put at the bottom of `root`, so
    // that what is made on the root later draws above every scene.
    SceneManager(ModuleSystem& modules, Group& root);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Queue a change; raises mv::Error at once for a scene module that does not exist.
    void gotoScene(const std::string& name, SceneOptions options = {});
    void showOverlay(const std::string& name, SceneOptions options = {});
    void hideOverlay();

    // Loads the scene's module now; unless doNotLoadView, also makes its view (hidden) and sends
    // create with `params`. Answers the scene.
    ScenePtr loadScene(const std::string& name, bool doNotLoadView = false, mv::Value params = {});
    // Discards a scene that is neither current nor the overlay; answers whether it did.
    bool removeScene(const std::string& name);

    // Discard the previous scene on every change.
    bool purgeOnSceneChange = false;

    ScenePtr currentScene() const { return current_; }
    std::string currentSceneName() const { return current_ ? current_->name_ : std::string(); }
    std::string previousSceneName() const { return previous_; }
    ScenePtr overlay() const { return overlay_; }
    // A loaded scene, or null.
    ScenePtr scene(const std::string& name) const;
    // True while changes wait or a fade runs.
    bool busy() const { return !queue_.empty() || fade_.running; }
    const std::shared_ptr<Group>& group() const { return group_; }

    void update(double nowMs);

private:
    enum class Op { Goto, ShowOverlay, HideOverlay };
    struct Request {
        Op op;
        std::string name;
        SceneOptions options;
    };
    struct Fade {
        bool running = false;
        double start = 0, length = 0;
        ScenePtr from, to;
        mv::Value params;
    };

    void requireExists(const std::string& name) const;
    ScenePtr load(const std::string& name);
    void ensureView(const ScenePtr& scene, const mv::Value& params);
    void send(const ScenePtr& scene, std::string_view event, const mv::Value& params,
              const ScenePtr& parent = nullptr);
    void destroy(const ScenePtr& scene);
    // Answers false when the change started a fade that later updates finish.
    bool run(Request& request, double nowMs);
    void finishGoto(const ScenePtr& from, const ScenePtr& to, const mv::Value& params);
    void closeOverlay();

    ModuleSystem& modules_;
    std::shared_ptr<Group> group_;
    std::map<std::string, ScenePtr, std::less<>> scenes_;
    ScenePtr current_, overlay_;
    std::string previous_;
    std::deque<Request> queue_;
    Fade fade_;
};

}  // namespace platform
