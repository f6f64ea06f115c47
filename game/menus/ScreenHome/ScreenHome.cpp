/*
 * Registers the loader of the home scene, whose behaviour hangs on event listeners rather than on
 * overridden methods: create fills contentStack, and destroy later stops that same stack, so
 * destroy allows for one that was never made.
 */
#include "game/menus/ScreenHome/ScreenHome.h"

#include "game/app/Constants.h"
#include "game/common/GameSounds/GameSounds.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <string>

namespace game {

namespace {

const platform::RegisterModule kScene(homeScreenZekFile.data(), [](platform::Engine& engine) {
    sounds::loadGroup(engine, "kGeneralSoundGroup");
    sounds::loadGroup(engine, "kGameSoundGroup");
    auto scene = std::make_shared<ScreenHome>();
    platform::Engine* e = &engine;
    // The scene holds its listeners, so a shared pointer captured in them would keep the scene
    // alive for ever; this one is locked on each call instead.
    const std::weak_ptr<ScreenHome> weak = scene;
    scene->addEventListener("create", [e, weak](mv::Args) {
        const auto self = weak.lock();
        if (!self || !self->view()) return mv::Value();
        self->contentStack = mvlibrary::MVContentStack::create(*e);
        self->view()->insert(self->contentStack);
        self->contentStack->gameObject_start();
        self->contentStack->pushContentAndStart(mv::Value(std::string(homeContentZekFile)));
        return mv::Value();
    });
    scene->addEventListener("hide", [e](mv::Args) {
        sounds::stop(*e, "kBGHelicopterLoop");
        return mv::Value();
    });
    scene->addEventListener("destroy", [weak](mv::Args) {
        if (const auto self = weak.lock(); self && self->contentStack) self->contentStack->gameObject_stop();
        return mv::Value();
    });
    return mv::Value(std::static_pointer_cast<mv::Object>(scene));
});

}  // namespace

}  // namespace game
