// Page 4, navigation: the page is a content of the gallery's stack; its button opens a popup over a
// dimming layer, and the popup's close pops both, the layer running the close hook on its way out.

#include "mvlibrary/objects/MVGameObject.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVBackKeyListeners.h"
#include "mvlibrary/ui/MVContentStack.h"
#include "mvlibrary/ui/MVStyle.h"
#include "mvlibrary/ui/MVTouchLocker.h"
#include "platform/app/Engine.h"
#include "platform/display/DisplayFactory.h"
#include "platform/display/Text.h"
#include "tools/gallery/Gallery.h"

#include <functional>
#include <memory>
#include <string>

namespace gallery {

namespace {

using mvlibrary::ContentModule;
using mvlibrary::MVContentStack;

// A flat button: a coloured rectangle with a label, running `action` when tapped.
std::shared_ptr<platform::Rect> addButton(platform::Engine& engine, platform::Group& into, const char* label,
                                          double x, double y, double width,
                                          std::initializer_list<double> color, std::function<void()> action) {
    // The rectangle goes in before its label, so the label is drawn over it. Both become children
    // of `into` and share one centre point, given in that group's coordinates.
    auto button = engine.display().newRect(x, y, width, 24, &into);
    button->setFillColor(color);
    platform::TextOptions text;
    text.text = label;
    text.font = "minecraftia";
    text.fontSize = 8;
    text.x = x;
    text.y = y;
    text.parent = &into;
    engine.display().newText(text);
    // The action is moved into the listener and lives as long as the listener does. An action that
    // needs the group holding the button should therefore capture it weakly, or the two keep each
    // other alive. The true result marks the tap as handled.
    button->addEventListener("tap", [action = std::move(action)](mv::Args) {
        action();
        return true;
    });
    return button;
}

// The layer under a popup: it dims the screen, takes every touch, and marks itself when it starts so
// that it goes with the popup above it; its stop runs the hook the popup's close passes.
class DimmingLayer final : public platform::Rect, public mvlibrary::GameObject {
public:
    using Rect::Rect;

    // The layer is built inside the callback from the stack it is given, so the screen size and
    // the engine come from there and this method needs neither.
    static std::shared_ptr<ContentModule> module() {
        return ContentModule::from([](const std::shared_ptr<MVContentStack>& stack, mv::Args) {
            const auto screen = mvlibrary::screen::currentScreen(stack->engine());
            mvlibrary::GameObjectCallbacks callbacks;
            // Argument 0 is the stack the layer was started on; if it is something else, the layer
            // starts without being marked. The reference cast throws on any other object, which
            // holds here because these callbacks are attached only to the layer created below.
            callbacks.onStart = [](mvlibrary::GameObject& o, mv::Args a) {
                auto& layer = dynamic_cast<DimmingLayer&>(o);
                if (const auto stack = mv::arg(a, 0).as<MVContentStack>())
                    stack->setWillPopContent(layer.self());
            };
            // The hook is looked for at index 1, not 0. A stop that brings no function there
            // simply runs nothing.
            callbacks.onStop = [](mvlibrary::GameObject&, mv::Args a) {
                if (mv::arg(a, 1).isFunction()) mv::arg(a, 1)();
            };
            auto layer = mvlibrary::MVGameObject::addFeaturesTo(
                stack->engine(), std::make_shared<DimmingLayer>(screen.screenWidth, screen.screenHeight),
                std::move(callbacks));
            // The rectangle is as large as the screen and is placed by its centre, so the screen's
            // centre point makes it cover the whole screen.
            layer->x = screen.centerX;
            layer->y = screen.centerY;
            layer->setFillColor(0, 0, 0, 0.6);
            // Touch and tap are separate events, so each needs its own listener. Without the tap
            // one, a tap beside the panel could reach OPEN POPUP on the page below and push a
            // second layer and popup.
            layer->addEventListener("touch", [](mv::Args) { return true; });
            layer->addEventListener("tap", [](mv::Args) { return true; });
            return std::static_pointer_cast<platform::DisplayObject>(layer);
        });
    }
};

// The popup: a panel with a close button. Closing pops it with the hook as the pop's argument; the
// back key closes it too while it is up.
class Popup final : public mvlibrary::Content {
public:
    Popup(const std::shared_ptr<MVContentStack>& stack, mv::Value hook)
        : Content(stack), hook_(std::move(hook)) {}

    static std::shared_ptr<ContentModule> module(mv::Value hook) {
        // The hook is captured by value, because the factory may run after the caller's own copy
        // has gone.
        return ContentModule::from([hook](const std::shared_ptr<MVContentStack>& stack, mv::Args) {
            platform::Engine& engine = stack->engine();
            auto popup = addContentFeatures(engine, std::make_shared<Popup>(stack, hook));
            const auto screen = mvlibrary::screen::currentScreen(engine);
            // The popup group itself is not moved here, so its children are placed directly in
            // screen coordinates. The panel reaches 55 above and below the centre; the button, 24
            // high and centred 25 below it, spans 13 to 37 and stays inside.
            auto panel = engine.display().newRect(screen.centerX, screen.centerY, 200, 110, popup.get());
            panel->setFillColor(0.82, 0.84, 0.9);
            platform::TextOptions title;
            title.text = "POPUP";
            title.font = "minecraftia";
            title.fontSize = 12;
            title.x = screen.centerX;
            title.y = screen.centerY - 25;
            title.parent = popup.get();
            engine.display().newText(title)->setFillColor(0.15, 0.15, 0.25);
            // The popup owns the button, and the button's listener holds the action. A strong
            // pointer in it would close that circle and the popup would never be freed.
            const std::weak_ptr<Popup> weak = popup;
            addButton(engine, *popup, "CLOSE", screen.centerX, screen.centerY + 25, 80, {0.8, 0.2, 0.2},
                      [weak] {
                          if (const auto self = weak.lock()) self->close();
                      });
            return std::static_pointer_cast<platform::DisplayObject>(popup);
        });
    }

    // Both the CLOSE button and the back key end here. The active() test makes a call on an
    // inactive popup do nothing, so the hook is not handed over again.
    void close() {
        if (!active()) return;
        if (const auto stack = contentStack()) {
            const mv::Value args[] = {hook_};
            stack->popOrStopContent(self(), mv::Args(args, 1));
        }
    }

protected:
    // The base class starts first with the same arguments. Alpha is set to 0 before the tween is
    // launched, so the popup fades from invisible to opaque in 200 ms instead of flashing up at
    // full strength.
    void onStart(mv::Args args) override {
        Content::onStart(args);
        alpha = 0;
        platform::TweenParams fadeIn;
        fadeIn.time = 200;
        fadeIn.set("alpha", 1);
        animateUnderLock(std::move(fadeIn));
        if (const auto stack = contentStack()) {
            // The listener is stored in the popup itself, so it holds the popup weakly; otherwise
            // the popup would own itself.
            const std::weak_ptr<Popup> weak = std::static_pointer_cast<Popup>(self());
            backListener_ = [weak](mv::Args) {
                if (const auto self = weak.lock()) self->close();
            };
            // With no back key registry for this engine, the popup still works and closes by its
            // button only.
            if (const auto keys = mvlibrary::MVBackKeyListeners::of(stack->engine()))
                keys->insertBackKeyListener(backListener_);
        }
    }
    // Passes the very value that onStart inserted, which is why it is kept in a field: a newly
    // written lambda would be a different listener.
    void removeListeners() override {
        if (const auto stack = contentStack()) {
            if (const auto keys = mvlibrary::MVBackKeyListeners::of(stack->engine()))
                keys->removeBackKeyListener(backListener_);
        }
    }

private:
    // The popup never calls the hook; close() only passes it to the stack.
    mv::Value hook_;
    mv::Value backListener_;
};

}  // namespace

void buildNavigationPage(platform::Engine& engine, platform::Group& page) {
    const auto style = mvlibrary::MVStyle::of(engine);
    page.insert(pageBackground(engine, mv::list({0.1, 0.12, 0.18, 1})));
    // The shadow repeats the font and size of the title in black, one unit to the right and one
    // down, so both must change together.
    auto title =
        mv::record({{"font", "minecraftia"},
                    {"size", 16},
                    {"color", mv::list({1, 1, 1, 1})},
                    {"shadowStyle",
                     mv::record({{"color", mv::list({0, 0, 0, 1})}, {"font", "minecraftia"}, {"size", 16}})},
                    {"shadowOffset", mv::record({{"x", 1}, {"y", 1}})}});
    page.insert(
        style->newText(mv::record({{"style", title}, {"label", "NAVIGATION"}, {"x", 240}, {"y", 24}})));

    platform::TextOptions statusText;
    statusText.text = "open the popup";
    statusText.font = "minecraftia";
    statusText.fontSize = 12;
    statusText.x = 240;
    statusText.y = 250;
    statusText.parent = &page;
    const std::shared_ptr<platform::Text> status = engine.display().newText(statusText);
    status->setFillColor(0.95, 0.85, 0.3);

    // The page arrives as a plain group, and only its Content side knows the stack. If it is not a
    // Content, the weak pointer stays empty and the button does nothing. It is weak because the
    // button's listener belongs to a page that the stack itself may hold.
    const auto* content = dynamic_cast<const mvlibrary::Content*>(&page);
    const std::weak_ptr<MVContentStack> stack = content ? content->contentStack() : nullptr;
    const std::weak_ptr<platform::Text> weakStatus = status;
    addButton(engine, page, "OPEN POPUP", 240, 120, 120, {0.2, 0.45, 0.9}, [stack, weakStatus] {
        const auto s = stack.lock();
        if (!s) return;
        // The hook the popup's close hands down to the layer under it.
        const mv::Value hook = [weakStatus](mv::Args) {
            if (const auto text = weakStatus.lock()) text->setText("closed");
        };
        if (const auto text = weakStatus.lock()) text->setText("popup open");
        // The layer must go first: pushed after the popup, it would cover the panel and take the
        // touches meant for CLOSE.
        s->pushContentAndStart(mv::Value(DimmingLayer::module()));
        s->pushContentAndStart(mv::Value(Popup::module(hook)));
    });
}

}  // namespace gallery
