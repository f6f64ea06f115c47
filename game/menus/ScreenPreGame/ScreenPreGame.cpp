/*
 * Registers the pre-game scene, which holds a content stack with the pre-game content on it and
 * turns the Back and Play signals into a change of scene. The create event prepares one listener
 * per signal and starts the stack; show and hide put those listeners on the notification centre
 * and take them off. A signal leads to leaveTo, which stops the stack and goes to the home or the
 * game scene.
 */
#include "game/menus/ScreenPreGame/ScreenPreGame.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "mvlibrary/core/MVNotification.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {

// Stops the stack (every content on it goes), then changes scene; a missing scene stops first,
// with the stack still running.
void leaveTo(platform::Engine& engine, ScreenPreGame& scene, const std::string& target) {
    mv::check(engine.modules().exists(target), "scene module '" + target + "' not found");
    if (scene.contentStack) scene.contentStack->gameObject_stop();
    engine.scenes().gotoScene(target, platform::SceneOptions{.time = kScreenTransition.time});
}

const platform::RegisterModule kScene(preGameScreenZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    sounds::loadGroup(engine, "kGameSoundGroup");
    auto scene = std::make_shared<ScreenPreGame>();
    platform::Engine* e = &engine;
    // The listeners are stored on the scene itself, so they hold it weakly; a strong pointer would
    // keep it alive for good.
    const std::weak_ptr<ScreenPreGame> weak = scene;
    scene->addEventListener("create", [e, weak](mv::Args) {
        const auto self = weak.lock();
        if (!self || !self->view()) return mv::Value();
        self->screenListener = mv::record({{std::string(kScreenPreGameBack),
                                            [e, weak](mv::Args) {
                                                if (const auto s = weak.lock())
                                                    leaveTo(*e, *s, std::string(homeScreenZekFile));
                                                return mv::Value();
                                            }},
                                           {std::string(kScreenPreGamePlay), [e, weak](mv::Args) {
                                                if (const auto s = weak.lock())
                                                    leaveTo(*e, *s, std::string(gameScreenZekFile));
                                                return mv::Value();
                                            }}});
        self->contentStack = mvlibrary::MVContentStack::create(*e);
        self->view()->insert(self->contentStack);
        self->contentStack->gameObject_start();
        self->contentStack->pushContentAndStart(mv::Value(std::string(preGameContentZekFile)));
        return mv::Value();
    });
    // One function serves both directions, so the centre is asked to remove the same listener
    // values it was given. Before create has filled screenListener nothing is registered, and once
    // hide has run a Back or Play signal no longer changes the scene.
    const auto listen = [e, weak](bool on) {
        const auto self = weak.lock();
        const auto centre = mvlibrary::NotificationCentre::defaultCentre(*e);
        if (!self || !centre || !self->screenListener) return;
        for (const std::string_view signal : {kScreenPreGameBack, kScreenPreGamePlay}) {
            const mv::Value listener = self->screenListener->get(std::string(signal));
            if (on)
                centre->registerListener(signal, listener);
            else
                centre->deregister(signal, listener);
        }
    };
    scene->addEventListener("show", [listen](mv::Args) {
        listen(true);
        return mv::Value();
    });
    scene->addEventListener("hide", [listen](mv::Args) {
        listen(false);
        return mv::Value();
    });
    // Sends the stop signal to whatever follows the pre-game triple, then stops the stack. If
    // leaveTo ran before, the stack has been stopped once already; this call covers a scene
    // destroyed in another way.
    scene->addEventListener("destroy", [e, weak](mv::Args) {
        if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*e))
            centre->notify(mv::Value(mv::list({std::string(kContentPreGameStopObjects)})));
        if (const auto self = weak.lock(); self && self->contentStack) self->contentStack->gameObject_stop();
        return mv::Value();
    });
    return mv::Value(std::static_pointer_cast<mv::Object>(scene));
});

}  // namespace

}  // namespace game
