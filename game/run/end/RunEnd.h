#pragma once
// The end of a run as the run controller drives it: the revive offer and the pause popup, each
// pushed above a dimming layer on the controller's stack; the finish, which settles the run, darkens
// it and fades it to black as a tween of the controller (so it pauses with the run), then restarts
// physics and pushes the results, whose callback pops or stops the controller; and the way out to
// the pre-game scene, by name only.
//
// The settlement is complete before the closing fade begins: a run suspended or quit during the fade
// keeps it.

#include "game/run/end/RunSettlement.h"
#include "mvlibrary/ui/Content.h"
#include "mvlibrary/ui/MVContentStack.h"

#include <functional>
#include <memory>

namespace game::run {

// Pushes the dimming layer and the revive popup with the product of the offer after `reviveCount`
// revives.
void offerRevive(mvlibrary::MVContentStack& stack, int reviveCount);
// Pushes the dimming layer and the pause popup.
void openPausePopup(mvlibrary::MVContentStack& stack);

struct FinishedRun {
    Settlement settlement;
    std::shared_ptr<platform::Rect> curtain;  // the black rectangle over the run
};

// The finish steps after the controller deactivated itself: settles `tally`, inserts the curtain at
// alpha 0.2 on top of `controller`, fades it to 1 in 1000 ms as the controller's tween, then starts
// physics and pushes the results on `stack` with the settlement's record; their callback pops or
// stops the controller.
FinishedRun finishRun(const std::shared_ptr<mvlibrary::Content>& controller, mvlibrary::MVContentStack& stack,
                      const RunTally& tally);

// Stops the run's music and goes to the pre-game scene when the build has it; otherwise says so and
// returns to the home scene, the one scene every build has.
void exitRun(platform::Engine& engine);

}  // namespace game::run
