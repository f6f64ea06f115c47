/*
 * Builds invisible rectangles that swallow touches and keeps at most one per group in a weak map
 * keyed by the group. Both locking calls run the same path: the old lock is taken out, a new
 * rectangle is sized from the screen or from the group's content, and lockWith inserts and records
 * it. unlockTouch and touchLock look the rectangle up again through that map, so a lock made by
 * newLocker alone is unknown to them.
 */
#include "mvlibrary/ui/MVTouchLocker.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/device/SystemInfo.h"

#include <cmath>

namespace mvlibrary {

double toWholeUnits(double v) {
    // Halves go up, negative ones too: -0.5 gives floor(0.00001) = 0.
    return std::floor(v + 0.50001);
}

LockGeometry lockGeometry(double margin, double baseWidth, double baseHeight, double left, double top) {
    // Only the corner is rounded, not the size: margin 10 around 320 by 480 at (0.6, 0) gives x =
    // 1 - 10 = -9, y = -10, width 340 and height 500.
    return {toWholeUnits(left) - margin, toWholeUnits(top) - margin, baseWidth + 2 * margin,
            baseHeight + 2 * margin};
}

std::shared_ptr<MVTouchLocker> MVTouchLocker::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVTouchLocker").as<MVTouchLocker>();
}

std::shared_ptr<platform::Rect> MVTouchLocker::newLocker(double margin, double baseWidth, double baseHeight,
                                                         double left, double top) {
    const LockGeometry g = lockGeometry(margin, baseWidth, baseHeight, left, top);
    auto lock = std::make_shared<platform::Rect>(g.width, g.height);
    lock->anchorX = lock->anchorY = 0;
    lock->x = g.x;
    lock->y = g.y;
    lock->isVisible = false;
    // Needed because the rectangle is hidden and must still be hit by touches.
    lock->isHitTestable = true;
    const mv::Value swallow = [](mv::Args) { return true; };
    lock->addEventListener("touch", swallow);
    lock->addEventListener("tap", swallow);
    return lock;
}

std::shared_ptr<platform::Rect> MVTouchLocker::newGlobalLocker(double margin) const {
    const screen::ScreenDimensions s = screen::currentScreen(engine_);
    return newLocker(margin, s.screenWidth, s.screenHeight, s.screenLeft, s.screenTop);
}

std::shared_ptr<platform::Rect> MVTouchLocker::newLocalLocker(const platform::Group& group, double margin) {
    const platform::Bounds bounds = group.contentBounds();
    const platform::Point corner = group.contentToLocal(bounds.xMin, bounds.yMin);
    return newLocker(margin, bounds.width(), bounds.height(), toWholeUnits(corner.x), toWholeUnits(corner.y));
}

void MVTouchLocker::lockWith(platform::Group& group, std::shared_ptr<platform::Rect> lock) {
    group.insert(lock);
    locks_->set(mv::Value(group.self()), mv::Value(std::move(lock)));
}

void MVTouchLocker::lockGlobalTouch(platform::Group& group, double margin) {
    unlockTouch(group);
    lockWith(group, newGlobalLocker(margin));
}

void MVTouchLocker::lockLocalTouch(platform::Group& group, double margin) {
    // The old lock goes first, so the group is measured without it among its children.
    unlockTouch(group);
    lockWith(group, newLocalLocker(group, margin));
}

void MVTouchLocker::unlockTouch(platform::Group& group) {
    const mv::Value key(group.self());
    const auto lock = locks_->get(key).as<platform::Rect>();
    if (!lock) return;
    locks_->set(key, mv::Value());
    if (!lock->removed()) lock->removeSelf();
}

std::shared_ptr<platform::Rect> MVTouchLocker::touchLock(platform::Group& group) const {
    auto lock = locks_->get(mv::Value(group.self())).as<platform::Rect>();
    // A lock that something else took out of the display tree may still be recorded; it counts as
    // no lock.
    return lock && !lock->removed() ? lock : nullptr;
}

namespace {
const platform::RegisterModule kModule("mvlibrary.MVTouchLocker", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVTouchLocker>(engine));
});
}  // namespace

}  // namespace mvlibrary
