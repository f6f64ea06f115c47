#pragma once
// The frame the run's two popups share: a box of style `bg` (140 × 120, scaled by the global factor)
// with a title at its top, a green button in the middle and a red one below it, each with its text;
// and the style sheet both popups use, over the run's sheet.

#include "mvlibrary/ui/MVPushButton.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Engine;
}

namespace game::run {

struct RunPopupFrame {
    std::shared_ptr<platform::DisplayObject> box;
    std::shared_ptr<mvlibrary::ShadowText> title, greenText, redText;
    std::shared_ptr<mvlibrary::PushButton> greenButton, redButton;
};

// The popups' style sheet record: sheet, border `bgBox`, box `bg`, texts `boxDescription` and
// `button`, buttons `green` and `red`.
mv::TablePtr runPopupStylesheet();

// Builds the frame into `into` from the style sheet of module `stylesheet`; the two releases call
// `onGreen` and `onRed`. Stops when the style factory cannot be loaded.
RunPopupFrame buildRunPopupFrame(platform::Engine& engine, platform::Group& into,
                                 const std::string& stylesheet, const std::string& titleText,
                                 const std::string& greenLabel, const std::string& redLabel,
                                 std::function<void()> onGreen, std::function<void()> onRed);

}  // namespace game::run
