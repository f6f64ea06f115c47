#pragma once
// The end of a run as the run controller drives it: the revive offer and the pause popup, each
// pushed above a dimming layer on the controller's stack; the finish, which settles the run, darkens
// it and fades it to black as a tween of the controller (so it pauses with the run), then restarts
// physics and pushes the results, whose callback pops or stops the controller.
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
// alpha 0.2 on top of `controller`, fades it to 1 in 1000 ms as a tween of `tweens` (the controller's
// own, so the fade pauses with the run), then starts physics and pushes the results on `stack` with
// the settlement's record; their callback pops or stops the controller.
FinishedRun finishRun(const std::shared_ptr<platform::Group>& controller,
                      mvlibrary::TransitionControls& tweens, mvlibrary::MVContentStack& stack,
                      const RunTally& tally);

}  // namespace game::run
