/*
 * Drives a SceneManager on a headless engine and checks which events scenes get, in what order and
 * in which frame. Calls to gotoScene, showOverlay and hideOverlay only leave a request; the
 * manager's update, called once a frame by a step in the Deferred phase, carries it out. By
 * contrast, loadScene and removeScene act within the call. Each scene writes its events into one
 * shared log, which a test empties with take() after a check, so that the next check sees only
 * what is new.
 */
#include "platform/app/Scenes.h"

#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using platform::Engine;
using platform::SceneManager;
using platform::SceneOptions;

namespace {

// Scene modules that write their events into one log: "A.create A.show ...".
struct World {
    Engine engine;
    // Built from the engine's modules and stage, so it must be declared after the engine. Members
    // are destroyed in reverse order, so the manager also goes first.
    SceneManager scenes{engine.modules(), *engine.stage()};
    std::string log;
    std::map<std::string, int> loads;          // how often each module's code ran
    std::map<std::string, mv::Value> params;   // last params each event saw, by "A.create"
    std::map<std::string, mv::Value> parents;  // the parent field of overlay events

    World() {
        for (const char* name : {"A", "B", "C", "O"})
            define(name);
        // The step keeps a pointer to this World, as do the modules and their listeners, so a
        // World must stay where it was built.
        engine.addFrameStep(platform::FramePhase::Deferred, [this](double now) { scenes.update(now); });
    }
    void define(const std::string& name) {
        // The function runs each time the module is loaded and makes a new Scene each time. A
        // count of 2 in loads therefore means that the scene was thrown away and loaded again.
        engine.modules().define(name, [this, name](Engine&) {
            ++loads[name];
            auto scene = std::make_shared<platform::Scene>();
            for (const char* event : {"create", "show", "hide", "destroy"}) {
                const std::string key = name + "." + event;
                // The key is captured by value because it lasts for only one turn of the loop,
                // while the listener is called much later.
                scene->addEventListener(event, [this, key](mv::Args a) {
                    log += (log.empty() ? "" : " ") + key;
                    params[key] = mv::arg(a, 0).table()->get("params");
                    parents[key] = mv::arg(a, 0).table()->get("parent");
                });
            }
            return scene;
        });
    }
    // Hands out the log and leaves it empty in one step.
    std::string take() { return std::exchange(log, {}); }
};

}  // namespace

TEST(Scenes, ChangeOrderIsOldHideNewCreateShowOldDestroy) {
    World w;
    w.scenes.purgeOnSceneChange = true;
    w.scenes.gotoScene("A");
    EXPECT_EQ(w.take(), "") << "never inside the request";
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "A.create A.show");
    EXPECT_EQ(w.scenes.currentSceneName(), "A");
    ASSERT_TRUE(w.scenes.currentScene()->view());
    EXPECT_TRUE(w.scenes.currentScene()->view()->isVisible);

    // This handle keeps the view object alive after its scene is discarded, so that it can still
    // be asked whether it was removed.
    const auto aView = w.scenes.currentScene()->view();
    w.scenes.gotoScene("B");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "A.hide B.create B.show A.destroy");
    EXPECT_TRUE(aView->removed());
    EXPECT_EQ(w.scenes.scene("A"), nullptr);
    EXPECT_EQ(w.scenes.previousSceneName(), "A");

    // Discarded means unloaded: the next visit runs the module again and creates anew.
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "B.hide A.create A.show B.destroy");
    EXPECT_EQ(w.loads["A"], 2);
}

TEST(Scenes, WithoutPurgeTheOldSceneIsHiddenAndReusedWithoutCreate) {
    World w;
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    w.scenes.gotoScene("B");
    w.engine.runFrame();
    // The scene is held here, and its view is checked again after the return to A. That the same
    // view turns visible shows it was reused and not made anew.
    const auto a = w.scenes.scene("A");
    ASSERT_TRUE(a && a->view());
    EXPECT_FALSE(a->view()->isVisible);
    w.take();
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "B.hide A.show");
    EXPECT_EQ(w.loads["A"], 1);
    EXPECT_TRUE(a->view()->isVisible);
    // No frame runs between the call and the check of the log: the scene is destroyed inside
    // removeScene.
    EXPECT_TRUE(w.scenes.removeScene("B"));
    EXPECT_EQ(w.take(), "B.destroy");
    EXPECT_FALSE(w.scenes.removeScene("A")) << "the current scene stays";
}

TEST(Scenes, AChangeAskedForInsideAnEventHappensOnTheNextFrame) {
    World w;
    w.scenes.purgeOnSceneChange = true;
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    // The hide event arrives while the change from A to B is under way. A is destroyed at the end
    // of that change, so this listener asks for C just once.
    w.scenes.scene("A")->addEventListener("hide", [&](mv::Args) { w.scenes.gotoScene("C"); });
    w.take();
    w.scenes.gotoScene("B");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "A.hide B.create B.show A.destroy") << "C waits: no change inside a change";
    EXPECT_EQ(w.scenes.currentSceneName(), "B");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "B.hide C.create C.show B.destroy");
}

TEST(Scenes, ParamsReachTheTargetScenesEventsAsTheSameRecord) {
    World w;
    const auto p = mv::record({{"cells", 3}});
    w.scenes.gotoScene("A", {.params = p});
    w.engine.runFrame();
    // Tables compare by identity, so equality here means that the event carried this very record
    // and not a copy with the same contents.
    EXPECT_EQ(w.params["A.create"], mv::Value(p));
    EXPECT_EQ(w.params["A.show"], mv::Value(p));
}

TEST(Scenes, PreloadWithoutViewLoadsTheModuleOnlyAndTheChangeCreatesLater) {
    World w;
    const auto preloadParams = mv::record({{"loadTime", 2000}});
    // With true as the second argument the module's code runs at once, but no view is made and no
    // create event is sent. Both are left to the change that first shows the scene.
    auto b = w.scenes.loadScene("B", true, preloadParams);
    EXPECT_EQ(w.loads["B"], 1);
    EXPECT_EQ(b->view(), nullptr);
    EXPECT_EQ(w.take(), "");

    w.scenes.gotoScene("B", {.params = preloadParams});
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "B.create B.show");
    EXPECT_EQ(w.loads["B"], 1) << "loaded once";
    EXPECT_EQ(w.params["B.create"], mv::Value(preloadParams));

    // A preload with view creates at once, hidden.
    auto c = w.scenes.loadScene("C");
    EXPECT_EQ(w.take(), "C.create");
    ASSERT_TRUE(c->view());
    EXPECT_FALSE(c->view()->isVisible);
}

TEST(Scenes, OverlaysLieAboveTheCurrentSceneAndGoBeforeAChange) {
    World w;
    w.scenes.purgeOnSceneChange = true;
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    w.take();
    w.scenes.showOverlay("O");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "O.create O.show");
    ASSERT_TRUE(w.scenes.overlay());
    EXPECT_EQ(w.parents["O.show"], mv::Value(w.scenes.currentScene()));
    // A higher index in the group means nearer to the front, so the overlay has to come after the
    // current scene.
    const auto& group = *w.scenes.group();
    EXPECT_GT(group.indexOf(w.scenes.overlay()->view().get()),
              group.indexOf(w.scenes.currentScene()->view().get()));

    w.scenes.hideOverlay();
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "O.hide O.destroy");
    EXPECT_EQ(w.scenes.overlay(), nullptr);

    // Both requests wait for the same frame and are handled in the order they were made. The
    // overlay is therefore fully shown and then hidden and destroyed before A gets its hide event.
    w.scenes.showOverlay("O");
    w.scenes.gotoScene("B");
    w.engine.runFrame();
    EXPECT_EQ(w.take(), "O.create O.show O.hide O.destroy A.hide B.create B.show A.destroy");
}

TEST(Scenes, ATimedChangeFadesTheNewViewInAndEndsTheOldSceneAfterwards) {
    World w;
    w.scenes.purgeOnSceneChange = true;
    w.scenes.gotoScene("A");
    w.engine.runFrame();
    w.take();
    // At 1000/60 ms per frame, 300 ms are 18 frames. The first frame hides A and creates B with
    // alpha 0, nine more reach 150 ms and alpha 0.5, and the last nine reach 1. The show and
    // destroy events wait for that end, and busy() stays true until then.
    w.scenes.gotoScene("B", {.time = 300});
    w.engine.runFrame();  // the fade starts here
    EXPECT_EQ(w.take(), "A.hide B.create");
    const auto b = w.scenes.scene("B");
    EXPECT_EQ(b->view()->alpha, 0);
    EXPECT_TRUE(w.scenes.busy());
    w.engine.runFrames(9);  // 150 ms later
    EXPECT_NEAR(b->view()->alpha, 0.5, 1e-9);
    EXPECT_EQ(w.take(), "");
    w.engine.runFrames(9);
    EXPECT_EQ(w.take(), "B.show A.destroy");
    EXPECT_EQ(b->view()->alpha, 1);
    EXPECT_FALSE(w.scenes.busy());
}

TEST(Scenes, ScenesDrawBelowWhatIsPutOnTheStageAfterwardsAndBadModulesFail) {
    World w;
    w.scenes.gotoScene("A");
    auto loading = w.engine.display().newGroup();  // a loading screen made before the change
    w.engine.runFrame();
    const auto& stage = *w.engine.stage();
    // The loading group was put on the stage before the scene was created, yet the scenes' group
    // lies below it, so a new scene does not cover it.
    EXPECT_LT(stage.indexOf(w.scenes.group().get()), stage.indexOf(loading.get()));
    EXPECT_EQ(w.scenes.currentScene()->view()->parent(), w.scenes.group().get());

    // An unknown name fails in the request itself, not later in the frame that would carry it out.
    EXPECT_THROW(w.scenes.gotoScene("Missing"), mv::Error);
    // A module may return any value, but here the number 1 is not a scene, so loading it as one
    // throws.
    w.engine.modules().define("NotAScene", [](Engine&) { return mv::Value(1); });
    EXPECT_THROW(w.scenes.loadScene("NotAScene"), mv::Error);
}

TEST(Scenes, AnEventListenerThatThrowsLosesNoLaterRequest) {
    World w;
    w.engine.modules().define("Failing", [](Engine&) {
        auto scene = std::make_shared<platform::Scene>();
        scene->addEventListener("show", [](mv::Args) -> mv::Value { throw mv::Error("show failed"); });
        return scene;
    });
    w.scenes.gotoScene("Failing");
    w.scenes.gotoScene("B");
    // The frame loop reports the error and goes on; the change to B still happens, on the next update.
    EXPECT_THROW(w.scenes.update(0), mv::Error);
    // The failed change has left the queue, so this call takes up the request for B. The failing
    // scene has none of the logging listeners, so only B's events appear in the log.
    w.scenes.update(0);
    EXPECT_EQ(w.scenes.currentSceneName(), "B");
    EXPECT_EQ(w.take(), "B.create B.show");
}
