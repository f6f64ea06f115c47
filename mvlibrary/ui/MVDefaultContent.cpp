/*
 * Builds the placeholder content, a labelled square at the screen's centre that goes away when
 * touched. create prepares it hidden and makes the touch listener without attaching it; onStart
 * shows the content, fades it in and attaches the listener, whose "began" calls finish. The
 * inherited deactivate takes the listener off again through removeListeners.
 */
#include "mvlibrary/ui/MVDefaultContent.h"

#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"

namespace mvlibrary {

std::shared_ptr<MVDefaultContent> MVDefaultContent::create(const std::shared_ptr<MVContentStack>& stack,
                                                           mv::Args) {
    platform::Engine& engine = stack->engine();
    auto content = addContentFeatures(engine, std::make_shared<MVDefaultContent>(stack));
    const screen::ScreenDimensions screen = screen::currentScreen(engine);

    platform::DisplayFactory& display = engine.display();
    auto square = display.newRect(screen.centerX, screen.centerY, 100, 100, content.get());
    square->setFillColor(0.75, 0.25, 1, 0.75);
    platform::TextOptions text;
    text.text = "ContentStack\nDefault Content";
    text.font = "Helvetica";
    text.fontSize = 10;
    text.width = 100;
    text.align = platform::TextAlign::Center;
    text.x = screen.centerX;
    text.y = screen.centerY;
    text.parent = content.get();
    display.newText(text);

    // Pushing does not start a content, so it stays unseen until onStart; alpha 0 is also where
    // the fade begins.
    content->isVisible = false;
    content->alpha = 0;
    content->x = content->y = 0;

    // The content owns this listener, so a strong capture would be a cycle that keeps the content
    // alive.
    const std::weak_ptr<MVDefaultContent> weak = content;
    content->touchListener_ = [weak](mv::Args a) {
        const auto self = weak.lock();
        if (!self) return false;
        const mv::TablePtr event = mv::arg(a, 0).tableOr(nullptr);
        if (event && event->string("phase") == "began") self->finish();
        return true;
    };
    return content;
}

std::shared_ptr<ContentModule> MVDefaultContent::module() {
    return ContentModule::from([](const std::shared_ptr<MVContentStack>& stack, mv::Args args) -> ContentPtr {
        return create(stack, args);
    });
}

void MVDefaultContent::onStart(mv::Args args) {
    // The base start sets `active`; without it deactivate would do nothing and the touch listener
    // would stay on.
    Content::onStart(args);
    // The fade changes only alpha, so visibility has to be switched on separately.
    isVisible = true;
    platform::TweenParams fadeIn;  // the engine's default duration
    fadeIn.set("alpha", 1);
    animateUnderLock(std::move(fadeIn));
    addEventListener("touch", touchListener_);
}

void MVDefaultContent::removeListeners() {
    removeEventListener("touch", touchListener_);
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVDefaultContent", [](platform::Engine&) {
    return mv::Value(MVDefaultContent::module());
});
}  // namespace

}  // namespace mvlibrary
