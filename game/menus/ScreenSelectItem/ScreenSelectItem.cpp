/*
 * Registers a factory that builds the scene and hangs four lifecycle listeners on it. The create
 * handler prepares the back listener and the content stack, show and hide add and remove that one
 * listener, and destroy ends the stack. The handlers share state through fields of the scene, so
 * create has to come before show.
 */
#include "game/menus/ScreenSelectItem/ScreenSelectItem.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "mvlibrary/core/MVNotification.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {

const platform::RegisterModule kScene(selectItemScreenZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    sounds::loadGroup(engine, "kGameSoundGroup");
    auto scene = std::make_shared<ScreenSelectItem>();
    platform::Engine* e = &engine;
    // The handlers are stored in the scene itself; a strong pointer captured in them would form a
    // cycle and keep the scene alive.
    const std::weak_ptr<ScreenSelectItem> weak = scene;
    scene->addEventListener("create", [e, weak](mv::Args a) {
        const auto self = weak.lock();
        if (!self || !self->view()) return mv::Value();
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        const mv::Value params = event ? event->get("params") : mv::Value();
        // Kept in a field because show and hide must hand the notification centre the same value;
        // a listener built afresh in hide would not be the one registered.
        self->screenListener = [e, weak](mv::Args) {
            const auto s = weak.lock();
            if (!s) return mv::Value();
            if (s->contentStack) s->contentStack->gameObject_stop();
            e->scenes().gotoScene(std::string(preGameScreenZekFile),
                                  platform::SceneOptions{.time = kScreenTransition.time});
            return mv::Value();
        };
        self->contentStack = mvlibrary::MVContentStack::create(*e);
        self->view()->insert(self->contentStack);
        self->contentStack->gameObject_start();
        // Without an event or params the content still receives a table, an empty one. The
        // arguments are built from a pointer to this local, so it must outlive the call.
        const mv::Value options = params.isTable() ? params : mv::Value(mv::table());
        self->contentStack->pushContentAndStart(mv::Value(std::string(selectItemContentZekFile)),
                                                mv::Args(&options, 1));
        return mv::Value();
    });
    scene->addEventListener("show", [e, weak](mv::Args) {
        const auto self = weak.lock();
        if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*e); self && centre)
            centre->registerListener(kScreenSelectItemBack, self->screenListener);
        return mv::Value();
    });
    scene->addEventListener("hide", [e, weak](mv::Args) {
        const auto self = weak.lock();
        if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*e); self && centre)
            centre->deregister(kScreenSelectItemBack, self->screenListener);
        return mv::Value();
    });
    scene->addEventListener("destroy", [e, weak](mv::Args) {
        if (const auto centre = mvlibrary::NotificationCentre::defaultCentre(*e))
            centre->notify(mv::Value(mv::list({std::string(kContentSelectItemStopObjects)})));
        // After a back the listener has already stopped the stack; this call covers a scene
        // destroyed in another way.
        if (const auto self = weak.lock(); self && self->contentStack) self->contentStack->gameObject_stop();
        return mv::Value();
    });
    return mv::Value(std::static_pointer_cast<mv::Object>(scene));
});

}  // namespace

}  // namespace game
