#pragma once
// The popup shower: one popup at a time above everything on the screen, over a half-transparent
// white underlay that takes every touch; the popup comes from a popup module loaded by its path.
// One module object per engine ("mvlibrary.MVPopUp").

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

// What a popup module makes: the popup's display object and what to call when it closes.
struct PopUp {
    std::shared_ptr<platform::DisplayObject> object;
    std::function<void()> clean;
};

// A popup module: registered under its path, it makes a popup from the params of openPopUp.
class PopUpModule : public mv::Object {
public:
    std::string_view typeName() const override { return "PopUpModule"; }
    virtual PopUp newPopUp(const mv::Value& params) = 0;
    using Maker = std::function<PopUp(const mv::Value& params)>;
    static std::shared_ptr<PopUpModule> from(Maker make);
};

class MVPopUp final : public mv::Object {
public:
    explicit MVPopUp(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVPopUp"; }
    static std::shared_ptr<MVPopUp> of(platform::Engine& engine);

    // Opens the popup of the module at `name`. A popup already open is closed first, so no underlay
    // is left behind taking every touch. A path that cannot be loaded, or a module that makes no
    // display object, prints "Module <name> must return a table object" and leaves nothing.
    void openPopUp(const std::string& name, const mv::Value& params = {});
    // Calls the popup's clean while it is still shown, removes it and the underlay, then calls
    // runFunction (also when no popup is open).
    void closePopUp(const std::function<void()>& runFunction = {});

    std::shared_ptr<platform::DisplayObject> popUp() const { return popUp_.object; }
    std::shared_ptr<platform::Rect> underlay() const { return underlay_; }

private:
    platform::Engine& engine_;
    PopUp popUp_;
    std::shared_ptr<platform::Rect> underlay_;
    std::shared_ptr<platform::Group> group_;
};

}  // namespace mvlibrary
