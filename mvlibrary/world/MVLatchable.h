#pragma once
// The latchable: a drag-and-snap piece, a display group with a physics body that the player drags
// with a finger and that, let go, travels to the best free latch it overlaps and stays held there.
// Both the drag and the hold are touch joints of the physics world, so the piece moves physically
// rather than jumping. A latch is any display object with a body that also derives from `Latch` and
// carries a latch type; a latchable is a latch itself and may carry a type for others, but never
// latches to itself.
//
// The latchable is a game object: starting it switches its touch and collision listeners on,
// stopping it switches them off, and its travel timer "kLatchTravel" pauses with it. Positions of
// latchables and latches are compared as they stand, so both live in one parent that is neither
// moved nor scaled (content coordinates); velocities are the physics world's, units per second.
//
// `latches` counts overlaps only, while the controls are active: an overlap that begins while they
// are inactive is never counted, so a drop after activation cannot go to that latch. Becoming the
// current latch leaves a count alone. A count set by hand on the current latch would outlive the
// overlap and send a later drop in the open back to that old latch.
//
//     auto piece = MVLatchable::create(engine, {.latchesTo = {"slot"}, .width = 40, .height = 40});
//     layer->insert(piece);
//     piece->gameObject_start(true);

#include "mvlibrary/objects/MVGameObject.h"
#include "platform/display/Display.h"
#include "platform/physics/Physics.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVLatchable;

// What makes a display object with a body a latch: a type that latchables may accept, and whether it
// takes nothing more. An object without a type is no latch.
class Latch {
public:
    std::optional<std::string> latchType;
    bool latchFull = false;

protected:
    Latch() = default;
    virtual ~Latch() = default;
};

// The latch side of an object; null when it is none (not derived from Latch, or without a type).
const Latch* latchOf(const platform::DisplayObject* object);

struct LatchableConfig {
    // The game object's callbacks and signals.
    GameObjectCallbacks callbacks;
    GameObjectNotifications notifications;
    // Given every joint the latchable makes, right after it is made; null: the default (maximum
    // force 1000000 N, frequency 10000 Hz, damping ratio 1), stiff and without oscillation.
    std::function<void(platform::TouchJoint&)> jointConfigurer;
    std::set<std::string> latchesTo;
    // The base rectangle that takes touches, centred at (offsetX, offsetY) in the group; its centre is
    // the latch point.
    double width = 0, height = 0, offsetX = 0, offsetY = 0;
    // Builds the looks and the body in place of the default body.
    std::function<void(MVLatchable&)> customBuilder;
    // No body at all (customBuilder is then not called either).
    bool noBody = false;
    // The default body: density (the physics world's default 1), a convex polygon (flat x, y list;
    // empty: the base rectangle's corners) and a collision filter.
    std::optional<double> density;
    std::vector<double> shape;
    std::optional<platform::CollisionFilter> collisionFilter;

    // Collision events while the controls are active.
    std::function<void(MVLatchable&, const mv::TablePtr& event)> onCollision;
    // An object with a latch type begins or ends to overlap (accepted or not), while active.
    std::function<void(MVLatchable&, platform::DisplayObject&latch, const mv::TablePtr&event)> onHoverLatch,
        onUnhoverLatch;
    // Every touch event while the controls are active, before the latchable handles it.
    std::function<void(MVLatchable&, const mv::TablePtr& event)> onTouch;
    // A travel begins (latch may be null) and ends.
    std::function<void(MVLatchable&, platform::DisplayObject*latch)> onLatch, onDidLatch;
};

class MVLatchable final : public platform::Group, public GameObject, public Latch {
public:
    std::string_view typeName() const override { return "MVLatchable"; }

    // Travel estimate: a wait of kPhysicsTimeScale × distance / speed ms once the speed exceeds
    // kVelocityEpsilon; the first wait, and at most kMaxWaits waits.
    static constexpr double kPhysicsTimeScale = 450, kVelocityEpsilon = 100, kFirstWait = 30;
    static constexpr int kMaxWaits = 11;
    // A latch point nearer than this (horizontal plus vertical distance) to its latch is there.
    static constexpr double kAtLatch = 1e-3;
    static constexpr const char* kTravelTimer = "kLatchTravel";
    static constexpr double kLinearDamping = 22;
    static constexpr double kMaxForce = 1000000, kFrequency = 10000, kDampingRatio = 1;

    // A dead game object with inactive controls, its base rectangle inserted and its body built (in
    // the engine's physics world; the group is inserted by the caller, before or after).
    static std::shared_ptr<MVLatchable> create(platform::Engine& engine, LatchableConfig config = {});

    // Sets the controls; inactive finishes a drag and lets go of the latch.
    void setLatchControlsActive(bool active);
    bool latchControlsActive() const { return active_; }
    // Releases the dragging touch's focus and deletes the drag joint.
    void finishTouch();
    // The latch a release would travel to: the nearest (horizontal plus vertical distance) overlapped
    // latch that has a position, is not full and is not the current one; else the current latch.
    platform::DisplayObject* getPreferredLatch() const;
    // Travels to `latch`, or lets go of the current one when null. Ignored while inactive or dragged.
    void latchTo(const std::shared_ptr<platform::DisplayObject>& latch);
    // Makes `latch` the current latch (null: none, and the latch joint goes).
    void setCurrentLatch(const std::shared_ptr<platform::DisplayObject>& latch);
    platform::DisplayObject* currentLatch() const { return currentLatch_.lock().get(); }
    // Drops every counted latch other than the current one that is full, untyped or not accepted.
    void cleanLatches();
    // A count of 0 or below removes the latch's entry.
    void setLatchReferenceCount(platform::DisplayObject& latch, int count);
    void incrementLatchReferenceCount(platform::DisplayObject& latch, int increment);
    // The count of a latch; 0 when it has none.
    int latchReferenceCount(const platform::DisplayObject& latch) const;
    // The counted latches still alive, first counted first.
    std::vector<std::shared_ptr<platform::DisplayObject>> latches() const;

    // The latchable's own listeners; answer whether the event was claimed.
    bool touch(const mv::TablePtr& event);
    void collision(const mv::TablePtr& event);

    // The latch point in the parent's coordinates: the centre of the base rectangle.
    platform::Point latchPoint() const;
    const LatchableConfig& config() const { return config_; }
    const std::set<std::string>& latchesTo() const { return config_.latchesTo; }
    const std::shared_ptr<platform::Rect>& baseRect() const { return baseRect_; }
    std::optional<std::int64_t> isFocused() const { return focus_; }
    const std::shared_ptr<platform::TouchJoint>& dragJoint() const { return dragJoint_; }
    const std::shared_ptr<platform::TouchJoint>& latchJoint() const { return latchJoint_; }
    bool travelling() const { return travelling_; }
    // Waits of the running travel estimate.
    int travelWaits() const { return waits_; }
    platform::PhysicsBody* body() const;

    explicit MVLatchable(platform::Engine& engine) : engine_(engine) {}

private:
    void ownStart(mv::Args args);
    void ownStop();
    void listenToTouches(bool on);
    void configure(platform::TouchJoint& joint);
    void deleteLatchJoint();
    std::shared_ptr<platform::TouchJoint> jointAt(double x, double y);
    void wait(double ms, std::shared_ptr<platform::DisplayObject> latch);
    void travelTimer(const std::shared_ptr<platform::DisplayObject>& latch);
    void endTravel(platform::DisplayObject* latch);
    std::shared_ptr<MVLatchable> me() { return std::static_pointer_cast<MVLatchable>(self()); }

    platform::Engine& engine_;
    LatchableConfig config_;
    bool active_ = false;
    bool started_ = false;
    bool travelling_ = false;
    int waits_ = 0;
    std::shared_ptr<platform::Rect> baseRect_;
    std::optional<std::int64_t> focus_;
    std::shared_ptr<platform::TouchJoint> dragJoint_, latchJoint_;
    std::weak_ptr<platform::DisplayObject> currentLatch_;
    std::vector<std::pair<std::weak_ptr<platform::DisplayObject>, int>> latches_;
    mv::Value touchListener_, collisionListener_;
};

// The module object ("mvlibrary.MVLatchable"): latchables by `new`, as MVLatchable::create makes them.
class MVLatchableLibrary final : public mv::Object {
public:
    explicit MVLatchableLibrary(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVLatchableLibrary"; }
    static std::shared_ptr<MVLatchableLibrary> of(platform::Engine& engine);
    std::shared_ptr<MVLatchable> newLatchable(LatchableConfig config = {}) {
        return MVLatchable::create(engine_, std::move(config));
    }

private:
    platform::Engine& engine_;
};

}  // namespace mvlibrary
