#pragma once
// The pause popup ("Screens.PopupPause.PopupPause"): "Paused.", "Resume" and "Quit" over the paused
// run. A popup of the popup base, pushed by the run controller above a dimming layer.
//
// Its start signals "kPauseGame" with (its stack, true), so a run that is not paused yet pauses
// without opening another popup, and pauses the run's sound group (the chopper's engine and the
// like); the game music is not in that group and plays on. Its stop resumes the group. "Resume"
// closes it with the hook that signals "kResumeGame"; "Quit" with the hook that signals "kExitGame",
// which leaves the run without settling anything. Hooks run inside the dimming layer's stop, as the
// screen clears.

#include "game/common/PopupBase/PopupBase.h"
#include "game/run/end/RunPopupFrame.h"

#include <memory>
#include <string_view>

namespace game::run {

inline constexpr std::string_view kPopupPauseStylesheet = "Screens.PopupPause.PopupPauseStylesheet";

class PopupPause final : public PopupBase {
public:
    std::string_view typeName() const override { return "PopupPause"; }
    static std::shared_ptr<PopupPause> create(const std::shared_ptr<mvlibrary::MVContentStack>& stack);

    RunPopupFrame frame;

    explicit PopupPause(const std::shared_ptr<mvlibrary::MVContentStack>& stack) : PopupBase(stack) {}

    void resume();
    void quit();

private:
    void onPopupStart(mv::Args args) override;
    void onPopupStop(mv::Args args) override;
    // Closes with a hook that signals `signal` with (nil, `flag`).
    void closeSignalling(const char* signal, const mv::Value& flag);
    bool closing_ = false;
};

// Pauses or resumes every sound of the run's sound group.
void pauseRunSounds(platform::Engine& engine, bool pause);
// The hook a popup closes with: signals `signal` with (nil, `flag`) on the default centre.
mv::Value signalHook(platform::Engine& engine, const char* signal, const mv::Value& flag);

}  // namespace game::run
