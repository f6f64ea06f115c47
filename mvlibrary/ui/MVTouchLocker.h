#pragma once
// The touch locker: keeps the user's touches away from a group while something in it animates or
// must not be touched. A lock is an invisible rectangle that still takes part in hit-testing and
// answers every "touch" and "tap" as handled, so nothing under it receives them; keys never go
// through the display tree and pass.
//
// A group holds at most one lock, remembered by the locker (weakly: a group that is gone drops out);
// it is the group's topmost child when it is inserted, so children inserted later lie above it and
// still take touches. Locks are not counted: locking a locked group replaces its lock, and one unlock
// frees it whatever number of locks were asked for; when two animations of one group overlap, the
// first to end unlocks the group.

#include "mvlibrary/core/MVScreenDimensions.h"
#include "mvlibrary/core/MVTable.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>

namespace platform {
class Engine;
}

namespace mvlibrary {

// A coordinate brought to whole units: floor(v + 0.50001), so 0.49999 above a whole number goes up.
double toWholeUnits(double v);

// Where a lock lies: its top-left corner and its size.
struct LockGeometry {
    double x = 0, y = 0, width = 0, height = 0;
};
// base + 2 × margin wide and high, its top-left corner at (L − margin, T − margin) where L and T are
// left and top brought to whole units.
LockGeometry lockGeometry(double margin, double baseWidth, double baseHeight, double left = 0,
                          double top = 0);

// The module MVTouchLocker.
class MVTouchLocker final : public mv::Object {
public:
    explicit MVTouchLocker(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVTouchLocker"; }
    static std::shared_ptr<MVTouchLocker> of(platform::Engine& engine);

    // A lock of that geometry, neither inserted nor recorded.
    static std::shared_ptr<platform::Rect> newLocker(double margin, double baseWidth, double baseHeight,
                                                     double left = 0, double top = 0);
    // A lock over the screen, the screen metrics taken as the coordinates of the group it will go
    // into (every caller locks a group at the screen origin), `margin` units beyond each edge; the
    // caller places it.
    std::shared_ptr<platform::Rect> newGlobalLocker(double margin = 0) const;
    // A lock over the group's own content bounds, brought into its coordinates; the caller places it.
    static std::shared_ptr<platform::Rect> newLocalLocker(const platform::Group& group, double margin = 0);

    // Unlock the group, then insert a lock on top of it and record it.
    void lockGlobalTouch(platform::Group& group, double margin = 0);
    void lockLocalTouch(platform::Group& group, double margin = 0);
    // Removes the group's lock, if it has one.
    void unlockTouch(platform::Group& group);

    // The group's recorded lock, while it is in place; null otherwise.
    std::shared_ptr<platform::Rect> touchLock(platform::Group& group) const;

private:
    void lockWith(platform::Group& group, std::shared_ptr<platform::Rect> lock);

    platform::Engine& engine_;
    // group (weak) -> its lock
    std::shared_ptr<table::WeakMap> locks_ = table::newWeakDictionary();
};

}  // namespace mvlibrary
