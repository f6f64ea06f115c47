#pragma once
// The indicators of the style factory: headers (a title bar of a background and a label), level bars
// (a level label beside a masked bar that fills and levels up in queued animations), page markers
// (one dot per page and the current page's dot in front) and state images (one sheet frame per state
// value). The style factory's newHeader, newLevelBar, newPageMarker and newStateImage make them.
//
// A level bar runs one fill animation at a time: a call made while one runs waits in `actionBuffer`;
// when an animation ends, its own callback runs, else the oldest waiting call. `stop` ends the bar's
// life: the animation is cancelled without completing, so the bar stays busy and every later call
// waits for ever.

#include "mvlibrary/objects/MVTimer.h"
#include "mvlibrary/objects/MVTransitionImproved.h"
#include "mvlibrary/ui/MVText.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"
#include "platform/display/Sprite.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

// A header: children relative to its centre; the background first, then `label`.
class Header final : public platform::Group {
public:
    Header() { anchorChildren = true; }
    std::string_view typeName() const override { return "Header"; }
    std::shared_ptr<platform::DisplayObject> background;
    std::shared_ptr<ShadowText> label;
    void setText(const std::string& text);
};

// The id of a level bar's fill tween.
inline constexpr const char* kFillTransition = "kFillTransition";

class LevelBar final : public platform::Group, public TimerControls, public ImprovedTransitionControls {
public:
    explicit LevelBar(platform::Engine& engine) : engine_(engine) { anchorChildren = true; }
    std::string_view typeName() const override { return "LevelBar"; }

    std::shared_ptr<ShadowText> levelTextLabel;  // anchored at its right edge and middle
    std::shared_ptr<platform::DisplayObject> background;
    std::shared_ptr<platform::Group> fillGroup;  // masked, at the background
    std::shared_ptr<platform::DisplayObject> fill;
    double fillMinX = 0, fillMaxX = 0;  // the fill's x at 0 % and at 100 %
    std::string levelStringFormat = "LEVEL %02d";
    std::optional<double> currentPercent;  // the last percentage asked for
    bool isBusy = false;
    std::vector<std::function<void()>> actionBuffer;  // oldest first
    std::vector<mv::Value> sounds;                    // every bar sound played, never emptied
    // The fill's tween takes `timeFactor` ms per percentage point by default.
    static constexpr double kTimeFactor = 12;

    std::string levelString(const mv::Value& level) const;
    // Shows the level; the label keeps its anchor and position.
    void setLevelString(const mv::Value& level);
    // A percentage, or {percent, callback, sound, soundVolume, notAnimated, timeFactor, onStart}.
    void setPercentComplete(const mv::Value& percentOrOptions, const mv::Value& callback = {});
    // A level, or {level, callback, sound, soundVolume, barSound, barSoundVolume, onStart}.
    void levelUp(const mv::Value& levelOrOptions, const mv::Value& callback = {});
    void addCallbackToActionBuffer(std::function<void()> call) { actionBuffer.push_back(std::move(call)); }
    // The oldest waiting call, taken out; empty when none waits.
    std::function<void()> getCallbackFromActionBuffer();
    void pause();
    void resume();
    void stop();
    void stopAllSounds();

    // Children lie relative to the centre of the label and the background as they were built: the
    // fill, sliding out of its mask, would otherwise move the whole bar as it fills.
    platform::Point anchorOffset() const override;
    void freezeAnchor();

private:
    std::weak_ptr<LevelBar> weakSelf();
    platform::Bounds frozen_;
    platform::Engine& engine_;
};

// A page marker: children relative to its centre.
class PageMarker final : public platform::Group {
public:
    PageMarker() { anchorChildren = true; }
    std::string_view typeName() const override { return "PageMarker"; }
    std::vector<std::shared_ptr<platform::DisplayObject>> markers;  // page order
    std::shared_ptr<platform::DisplayObject> currentMarker;
    // From 1; an index outside the pages is ignored.
    void setIndex(int index);
    // Children lie relative to the centre of the pages as built: a current marker larger than the
    // pages would otherwise move the row when it reaches an end.
    platform::Point anchorOffset() const override;
    void freezeAnchor();

private:
    platform::Bounds frozen_;
};

// A state image: the sprite of one single-frame sequence per state value, in a group centred on it
// (the platform's sprites are not made to be derived from). Sequences are named by
// injectiveToString of the state value ("true", "\"on\"").
class StateImage final : public platform::Group {
public:
    StateImage() { anchorChildren = true; }
    std::string_view typeName() const override { return "StateImage"; }
    std::shared_ptr<platform::Sprite> sprite;
    mv::TablePtr stateToSequenceKey = mv::table();
    mv::Value imageState;
    // Stops for a state it has no frame for.
    void setImageState(const mv::Value& state);
};

}  // namespace mvlibrary
