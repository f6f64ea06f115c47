#pragma once
// The first generation of the controls library ("mvlibrary.old.controls-v1"): the push button, state
// records and scroll view that the older style factory builds with, as a face over the toolkit's own
// push button, state button and scroll view.
//
// First-generation options name frames by number (`sheet` with `defaultIndex` and `overIndex`), draw a
// rounded rectangle of `defaultColor`, `overColor` and `strokeColor` (stroke 1) when there is no sheet,
// and offset the label by `xOffset` and `yOffset`; pushButtonOptions maps them to the toolkit's names.
// The label stays centred (there is no `labelReferencePoint` here). The button is the toolkit's
// PushButton, its `label` the label text, with `onReleaseOutside` called when a touch ends off it.
// The scroll view lies on a `bgColor` background (white) unless `hideBackground`, and a `maskFile`
// clips it by that mask.

#include "platform/core/Value.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
class ScrollView;
}  // namespace platform

namespace mvlibrary {

class PushButton;
class StateButton;
using platform::ScrollView;

class ControlsV1 final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.old.controls-v1";

    explicit ControlsV1(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "controls"; }
    // The engine's module object through the loader; null when it cannot be loaded.
    static std::shared_ptr<ControlsV1> of(platform::Engine& engine);

    // A new record of the toolkit's push-button options for first-generation options; keys that both
    // generations share are copied.
    static mv::TablePtr pushButtonOptions(const mv::TablePtr& firstGeneration);
    std::shared_ptr<PushButton> newButton(const mv::TablePtr& options);
    // `states` is a list of first-generation records, each mapped before the toolkit's state button
    // is made from them (a state button passes no onReleaseOutside).
    std::shared_ptr<StateButton> newStateButton(const mv::TablePtr& options);
    // {left, top, width, height, scrollWidth, scrollHeight, bgColor, hideBackground, maskFile}.
    std::shared_ptr<ScrollView> newScrollView(const mv::TablePtr& options);

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
