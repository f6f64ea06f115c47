/*
 * Lets a piece be dragged by touch and, on release, pulled by a physics joint onto a nearby latch.
 * Collision events keep a count of overlaps per latch in `latches_`; when the drag ends, `touch`
 * asks `getPreferredLatch` for the nearest counted one and hands it to `latchTo`. That starts a
 * travel: touches are off, a timer re-measures the movement, and `endTravel` turns touches on
 * again and reports the arrival. The drag joint and the latch joint replace each other, so the
 * piece is not pulled two ways. `ownStart` and `ownStop` bracket all this within the game object's
 * life cycle.
 */
#include "mvlibrary/world/MVLatchable.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvlibrary {

namespace {

// A latch's position reads as absent once it left the display (or before it joined it).
bool hasPosition(const platform::DisplayObject* object) {
    return object != nullptr && !object->removed() && object->parent() != nullptr;
}

std::optional<std::int64_t> touchId(const mv::TablePtr& event) {
    std::int64_t id = 0;
    if (event->get("id").integer(id)) return id;
    return std::nullopt;
}

void defaultJoint(platform::TouchJoint& joint) {
    joint.setMaxForce(MVLatchable::kMaxForce);
    joint.setFrequency(MVLatchable::kFrequency, MVLatchable::kDampingRatio);
}

}  // namespace

// A `Latch` without a `latchType` does not count as a latch, so callers may dereference the type
// of a non-null answer. A null object gives null.
const Latch* latchOf(const platform::DisplayObject* object) {
    const auto* latch = dynamic_cast<const Latch*>(object);
    return latch && latch->latchType ? latch : nullptr;
}

std::shared_ptr<MVLatchable> MVLatchable::create(platform::Engine& engine, LatchableConfig config) {
    auto latchable = std::make_shared<MVLatchable>(engine);
    if (!config.jointConfigurer) config.jointConfigurer = defaultJoint;
    // The caller's callbacks are copied because the wrappers below outlive this call and `config`
    // is moved from. The wrappers hold the latchable weakly, since it owns them in turn.
    const GameObjectCallbacks given = config.callbacks;
    const std::weak_ptr<MVLatchable> weak = latchable;
    GameObjectCallbacks callbacks = given;
    callbacks.onStart = [weak, given](GameObject& object, mv::Args args) {
        // The own start runs before the caller's and the own stop after it, so both of the
        // caller's callbacks find the listeners in place.
        if (const auto self = weak.lock()) self->ownStart(args);
        if (given.onStart) given.onStart(object, args);
    };
    callbacks.onStop = [weak, given](GameObject& object, mv::Args args) {
        if (given.onStop) given.onStop(object, args);
        if (const auto self = weak.lock()) self->ownStop();
    };
    latchable->config_ = std::move(config);
    MVGameObject::addFeaturesTo(engine, latchable, std::move(callbacks), latchable->config_.notifications);

    const LatchableConfig& c = latchable->config_;
    latchable->baseRect_ = std::make_shared<platform::Rect>(c.width, c.height);
    latchable->baseRect_->x = c.offsetX;
    latchable->baseRect_->y = c.offsetY;
    latchable->baseRect_->isVisible = false;
    // The rectangle is invisible, so it must be made hit-testable explicitly for the piece to
    // receive touches.
    latchable->baseRect_->isHitTestable = true;
    latchable->insert(latchable->baseRect_);

    // Without a body `jointAt` answers null, so neither a drag nor a travel moves the piece,
    // though the callbacks still run.
    if (c.noBody) return latchable;
    if (c.customBuilder) {
        c.customBuilder(*latchable);
        return latchable;
    }
    std::vector<double> shape = c.shape;
    if (shape.empty()) {
        const platform::Bounds b = latchable->childrenBounds();
        mv::check(b.width() > 0 && b.height() > 0,
                  "MVLatchable: the default body needs a shape, or a positive width and height");
        // The corners go round the bounds in order: bounds from (-20, -10) to (20, 10) give {-20,
        // -10, 20, -10, 20, 10, -20, 10}.
        shape = {b.xMin, b.yMin, b.xMax, b.yMin, b.xMax, b.yMax, b.xMin, b.yMax};
    }
    platform::FixtureDef fixture;
    fixture.shape = std::move(shape);
    if (c.density) fixture.density = *c.density;
    if (c.collisionFilter) fixture.filter = *c.collisionFilter;
    // A sensor reports overlaps without pushing bodies apart, so the piece can lie on top of a
    // latch and still be counted there.
    fixture.isSensor = true;
    engine.physics().addBody(latchable, platform::BodyType::Dynamic, {fixture},
                             {.gravityScale = 0, .linearDamping = kLinearDamping, .isFixedRotation = true});
    return latchable;
}

platform::PhysicsBody* MVLatchable::body() const {
    return engine_.physics().body(this);
}

platform::Point MVLatchable::latchPoint() const {
    // This point, not the piece's origin, is what is brought onto a latch. It is compared directly
    // with the latch's x and y, so both need to be in the same coordinates.
    return {x + baseRect_->x, y + baseRect_->y};
}

// ------------------------------------------------------------------------------------- life cycle

void MVLatchable::ownStart(mv::Args args) {
    started_ = true;
    const std::weak_ptr<MVLatchable> weak = me();
    // The listeners are made once and kept, because removing one later needs the very value that
    // was added.
    if (touchListener_.isNil())
        touchListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
            const auto self = weak.lock();
            return mv::Value(self && self->touch(mv::arg(a, 0).table()));
        });
    if (collisionListener_.isNil())
        collisionListener_ = mv::Value([weak](mv::Args a) -> mv::Value {
            if (const auto self = weak.lock()) self->collision(mv::arg(a, 0).table());
            return {};
        });
    listenToTouches(true);
    addEventListener("collision", collisionListener_);
    setLatchControlsActive(mv::arg(args, 0).booleanOr(false));
}

void MVLatchable::ownStop() {
    setLatchControlsActive(false);
    removeEventListener("collision", collisionListener_);
    finishTouch();
    listenToTouches(false);
    // The game object stops the travel timer next: this travel never ends.
    travelling_ = false;
    started_ = false;
}

void MVLatchable::listenToTouches(bool on) {
    if (on)
        addEventListener("touch", touchListener_);
    else
        removeEventListener("touch", touchListener_);
}

// ------------------------------------------------------------------------------------- operations

void MVLatchable::setLatchControlsActive(bool active) {
    active_ = active;
    if (active) return;
    // Switching off drops a drag in progress and lets go of the latch; switching on only sets the
    // flag, and the next touch or `latchTo` makes a joint.
    finishTouch();
    deleteLatchJoint();
}

void MVLatchable::finishTouch() {
    if (focus_) {
        auto& input = engine_.input();
        // The focus is given back only if this piece still holds it; otherwise the release would
        // take the touch from another object. With no drag under way the whole method does
        // nothing, so it can be called freely.
        if (input.focus(*focus_).get() == this) input.setFocus(nullptr, *focus_);
        focus_.reset();
    }
    if (dragJoint_) dragJoint_->remove();
    dragJoint_.reset();
}

void MVLatchable::deleteLatchJoint() {
    if (latchJoint_) latchJoint_->remove();
    latchJoint_.reset();
}

void MVLatchable::configure(platform::TouchJoint& joint) {
    if (config_.jointConfigurer) config_.jointConfigurer(joint);
}

std::shared_ptr<platform::TouchJoint> MVLatchable::jointAt(double px, double py) {
    if (!body()) return nullptr;
    auto joint = engine_.physics().newTouchJoint(this, px, py);
    configure(*joint);
    return joint;
}

std::vector<std::shared_ptr<platform::DisplayObject>> MVLatchable::latches() const {
    std::vector<std::shared_ptr<platform::DisplayObject>> out;
    for (const auto& [weak, count] : latches_)
        if (auto latch = weak.lock()) out.push_back(std::move(latch));
    return out;
}

int MVLatchable::latchReferenceCount(const platform::DisplayObject& latch) const {
    for (const auto& [weak, count] : latches_)
        if (!weak.expired() && weak.lock().get() == &latch) return count;
    return 0;
}

void MVLatchable::setLatchReferenceCount(platform::DisplayObject& latch, int count) {
    // Expired entries go first, because erasing after the search would invalidate the iterator.
    std::erase_if(latches_, [](const auto& entry) { return entry.first.expired(); });
    const auto it = std::find_if(latches_.begin(), latches_.end(),
                                 [&latch](const auto& entry) { return entry.first.lock().get() == &latch; });
    // Entries exist only with a count of at least 1. A latch overlapped twice stays a candidate
    // after one end (2 to 1) and leaves the list after the second; taking 1 from an uncounted
    // latch gives -1 and changes nothing.
    if (count <= 0) {
        if (it != latches_.end()) latches_.erase(it);
    } else if (it != latches_.end()) {
        it->second = count;
    } else {
        latches_.emplace_back(latch.self(), count);
    }
}

void MVLatchable::incrementLatchReferenceCount(platform::DisplayObject& latch, int increment) {
    setLatchReferenceCount(latch, latchReferenceCount(latch) + increment);
}

void MVLatchable::cleanLatches() {
    const platform::DisplayObject* current = currentLatch();
    std::erase_if(latches_, [this, current](const auto& entry) {
        const auto latch = entry.first.lock();
        if (!latch) return true;
        // The current latch stays even when it is full or its type is no longer accepted, since
        // the piece itself may be what occupies it.
        if (latch.get() == current) return false;
        const Latch* l = latchOf(latch.get());
        return !l || l->latchFull || !config_.latchesTo.contains(*l->latchType);
    });
}

platform::DisplayObject* MVLatchable::getPreferredLatch() const {
    const platform::DisplayObject* current = currentLatch();
    const platform::Point p = latchPoint();
    platform::DisplayObject* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& [weak, count] : latches_) {
        const auto latch = weak.lock();
        if (!latch || !hasPosition(latch.get()) || latch.get() == current || latch.get() == this) continue;
        if (const Latch* l = latchOf(latch.get()); l && l->latchFull) continue;
        // Distance is the sum of both axes, not the straight line: from (100, 100) a latch at
        // (130, 100) scores 30 and beats one at (120, 115) with 35, though the latter is only 25
        // away in a straight line.
        const double d = std::abs(latch->x - p.x) + std::abs(latch->y - p.y);
        if (d < bestDistance) {  // a tie stays with the latch counted first
            bestDistance = d;
            best = latch.get();
        }
    }
    // With no other candidate the piece returns to its current latch; if there is none either, the
    // answer is null and `touch` leaves the piece where it was dropped.
    return best ? best : currentLatch();
}

void MVLatchable::setCurrentLatch(const std::shared_ptr<platform::DisplayObject>& latch) {
    // Clearing works even while the controls are inactive, whereas setting a latch is then
    // silently ignored.
    if (!latch) {
        currentLatch_.reset();
        deleteLatchJoint();
        return;
    }
    if (!active_ || !hasPosition(latch.get())) return;
    if (latch.get() == currentLatch() || latch.get() == this) return;
    currentLatch_ = latch;
}

// ----------------------------------------------------------------------------------------- travel

void MVLatchable::latchTo(const std::shared_ptr<platform::DisplayObject>& latch) {
    if (!active_ || focus_) return;
    setCurrentLatch(latch);
    deleteLatchJoint();
    // `focus_` is empty here, but a touch without an id starts a drag without focus, so a drag
    // joint may still need removing.
    finishTouch();
    listenToTouches(false);
    travelling_ = true;
    waits_ = 0;
    // The timer holds the latch it travels to, so that its end names it even once it left the display.
    const std::weak_ptr<MVLatchable> weak = me();
    auto endNow = [weak, latch](mv::Args) {
        if (const auto self = weak.lock()) self->endTravel(latch.get());
    };
    if (!hasPosition(latch.get())) {
        if (config_.onLatch) config_.onLatch(*this, latch.get());
        startTimer(mv::Value(kTravelTimer), 0, mv::Value(endNow));
        return;
    }
    const platform::Point p = latchPoint();
    // The joint grips the piece at its latch point and is then aimed at the latch, so that point
    // comes to rest there whatever the offset of the base rectangle.
    latchJoint_ = jointAt(p.x, p.y);
    if (latchJoint_) latchJoint_->setTarget(latch->x, latch->y);
    if (config_.onLatch) config_.onLatch(*this, latch.get());
    if (!travelling_) return;  // the callback ended it (stopped, or travelled elsewhere)
    // Positions come back from the physics world through single precision: a piece resting on its
    // latch reads a few millionths of a unit off.
    if (std::abs(latch->x - p.x) + std::abs(latch->y - p.y) < kAtLatch) {
        startTimer(mv::Value(kTravelTimer), 0, mv::Value(endNow));
        return;
    }
    wait(kFirstWait, latch);
}

void MVLatchable::wait(double ms, std::shared_ptr<platform::DisplayObject> latch) {
    // `latchTo` resets this count and `travelTimer` checks it, which bounds a travel that never
    // comes to rest, such as a piece held back by an obstacle.
    ++waits_;
    const std::weak_ptr<MVLatchable> weak = me();
    startTimer(mv::Value(kTravelTimer), ms, mv::Value([weak, latch](mv::Args) {
                   if (const auto self = weak.lock()) self->travelTimer(latch);
               }));
}

void MVLatchable::travelTimer(const std::shared_ptr<platform::DisplayObject>& latch) {
    if (!hasPosition(latch.get())) return endTravel(latch.get());
    const platform::PhysicsBody* b = body();
    const platform::Point v = b ? b->linearVelocity() : platform::Point{};
    // Near standstill counts as arrival, wherever the piece is. A piece without a body reads as
    // zero velocity and so ends at the first check.
    if (std::abs(v.x) + std::abs(v.y) < 1 || waits_ >= kMaxWaits) return endTravel(latch.get());
    const platform::Point p = latchPoint();
    const double dx = std::abs(latch->x - p.x), dy = std::abs(latch->y - p.y);
    // The remaining time is estimated along the axis with more way to go: with dx = 60, dy = 20
    // and an x speed of 300, the next wait is kPhysicsTimeScale × 0.2.
    const bool alongX = dy <= dx;
    const double distance = alongX ? dx : dy;
    const double speed = std::abs(alongX ? v.x : v.y);
    // A piece moving only across the chosen axis has no usable speed there; the zero wait avoids
    // the division and measures again at once.
    wait(speed > kVelocityEpsilon ? std::max(0.0, kPhysicsTimeScale * distance / speed) : 0, latch);
}

void MVLatchable::endTravel(platform::DisplayObject* latch) {
    travelling_ = false;
    // Touches come back before the callback, so that a `latchTo` made inside it can turn them off
    // again. The latch joint is left in place and goes on holding the piece.
    listenToTouches(true);
    if (config_.onDidLatch) config_.onDidLatch(*this, latch);
}

// -------------------------------------------------------------------------------------- listeners

bool MVLatchable::touch(const mv::TablePtr& event) {
    if (!active_ || !event) return false;
    if (config_.onTouch) config_.onTouch(*this, event);
    const std::string phase = event->string("phase");
    const std::optional<std::int64_t> id = touchId(event);
    const double tx = event->number("x"), ty = event->number("y");
    if (phase == "began") {
        finishTouch();  // a second finger takes the drag over
        // The latch joint has to go before the drag joint is made, or it would pull the piece back
        // towards its latch.
        deleteLatchJoint();
        if (id) {
            engine_.input().setFocus(self(), *id);
            focus_ = id;
        }
        dragJoint_ = jointAt(tx, ty);
    } else if (focus_ && id == focus_) {
        if (phase == "moved") {
            if (dragJoint_) dragJoint_->setTarget(tx, ty);
        } else if (phase == "ended" || phase == "cancelled") {
            // The focus must be released first, because `latchTo` refuses to start while `focus_`
            // is set.
            finishTouch();
            if (platform::DisplayObject* latch = getPreferredLatch()) latchTo(latch->self());
        }
    }
    return true;
}

void MVLatchable::collision(const mv::TablePtr& event) {
    // An inactive latchable does not see its neighbours at all: an overlap that began meanwhile is
    // not counted, so no drop goes to that latch until an overlap begins again.
    if (!event || !active_) return;
    if (config_.onCollision) config_.onCollision(*this, event);
    const auto other = event->get("other").as<platform::DisplayObject>();
    if (!other || other.get() == this) return;
    const Latch* latch = latchOf(other.get());
    if (!latch) return;
    const std::string phase = event->string("phase");
    if (phase == "began") {
        // Only accepted types are counted, while the hover callbacks run for a latch of any type.
        if (config_.latchesTo.contains(*latch->latchType)) incrementLatchReferenceCount(*other, 1);
        if (config_.onHoverLatch) config_.onHoverLatch(*this, *other, event);
    } else if (phase == "ended" || phase == "cancelled") {
        // The type is not checked here, so an overlap counted earlier is taken off even if
        // `latchesTo` has changed since.
        incrementLatchReferenceCount(*other, -1);
        if (config_.onUnhoverLatch) config_.onUnhoverLatch(*this, *other, event);
    }
}

std::shared_ptr<MVLatchableLibrary> MVLatchableLibrary::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVLatchable").as<MVLatchableLibrary>();
}

namespace {
// The registered value must be an `MVLatchableLibrary`, as `MVLatchableLibrary::of` fetches the
// module by name and casts it to that type.
const platform::RegisterModule registration("mvlibrary.MVLatchable", [](platform::Engine& engine) {
    return mv::Value(std::make_shared<MVLatchableLibrary>(engine));
});
}  // namespace

}  // namespace mvlibrary
