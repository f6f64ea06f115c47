/*
 * Gives display objects bodies in a Box2D world and carries places, speeds and collisions between
 * the two. Callers use display units and degrees, Box2D metres and radians, and the values are
 * converted where they cross. A step first takes over objects that the program moved, then
 * advances the world, corrects light pinned bodies and writes the new places back to the objects.
 * Contacts are only queued while Box2D works and reach the listeners from dispatchCollisions().
 * Bodies hold their objects weakly and the world holds joint handles weakly, so either may
 * disappear first; the records are cleared when that happens.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Events.h"

#include <box2d/box2d.h>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// About 57.2958: a rotation of 90 degrees divided by it is 1.5708 radians.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// Narrows to float, so a value sent to Box2D and back may differ in its last digits from the one
// given. The synced places of a body are therefore kept as the object's own doubles.
float metres(double units) {
    return static_cast<float>(units / kUnitsPerMetre);
}
double units(float m) {
    return static_cast<double>(m) * kUnitsPerMetre;
}
// It only scales, so it serves for points as well as for speeds (units per second to metres per
// second). Forces and gravity do not pass through it: they are in Box2D's own measures already.
b2Vec2 toWorld(double x, double y) {
    return b2Vec2(metres(x), metres(y));
}
// Box2D has no defence against a position or speed that is not a number: one such value spreads
// through its broad phase and every body it touches. Such writes are ignored.
bool finite(double a, double b = 0, double c = 0) {
    // The arguments left out are 0 and pass, so one call tests one to three values.
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

b2BodyType box2dType(BodyType t) {
    switch (t) {
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Kinematic:
        return b2_kinematicBody;
    default:
        return b2_dynamicBody;
    }
}

// The shape of one fixture, in metres around the body's origin.
std::unique_ptr<b2Shape> makeShape(const FixtureDef& def, const DisplayObject& object) {
    // Tested before any conversion; a failing check leaves before Box2D has seen the fixture.
    mv::check(finite(def.radius, def.density), "physics: a fixture's radius or density is not a number");
    mv::check(finite(def.friction, def.bounce), "physics: a fixture's friction or bounce is not a number");
    // A positive radius wins over a list of points. The circle's centre stays at the body's
    // origin, the object's x and y, whatever the object's anchor.
    if (def.radius > 0) {
        auto circle = std::make_unique<b2CircleShape>();
        circle->m_radius = metres(def.radius);
        return circle;
    }
    std::vector<b2Vec2> points;
    // A width of 40 at xScale -0.5 gives w = 20; with anchorX 0.5 the box runs from -10 to 10. The
    // absolute value keeps a mirrored object's box from turning inside out, and the corners go
    // round the outline, as the area sum below needs.
    if (def.shape.empty()) {
        // The object's box at its drawn scale, placed around its anchor point.
        const double w = object.width() * std::abs(object.xScale),
                     h = object.height() * std::abs(object.yScale);
        mv::check(w > 0 && h > 0, "physics: the object's bounds have no area for a body");
        const double left = -object.anchorX * w, top = -object.anchorY * h;
        points = {toWorld(left, top), toWorld(left + w, top), toWorld(left + w, top + h),
                  toWorld(left, top + h)};
    } else {
        // The list is flat: x1, y1, x2, y2 and so on, in units around the body's origin. Unlike
        // the box above, these points are not multiplied by the object's scale.
        mv::check(def.shape.size() % 2 == 0, "physics: a shape needs pairs of coordinates");
        const std::size_t n = def.shape.size() / 2;
        mv::check(n >= 3 && n <= static_cast<std::size_t>(b2_maxPolygonVertices),
                  "physics: a polygon shape needs 3 to " + std::to_string(b2_maxPolygonVertices) +
                      " points, not " + std::to_string(n));
        for (std::size_t i = 0; i < n; ++i) {
            mv::check(finite(def.shape[2 * i], def.shape[2 * i + 1]),
                      "physics: a shape point is not a number");
            points.push_back(toWorld(def.shape[2 * i], def.shape[2 * i + 1]));
        }
    }
    // Box2D takes the convex hull; a shape whose points collapse (no area, or points closer than
    // Box2D merges) would silently become a default box instead.
    int distinct = 0;
    // A point counts when no earlier one lies within half of b2_linearSlop (the squared distance
    // is compared with a quarter of its square). A square whose first corner is repeated at the
    // end has 5 points, counts 4 and passes.
    for (std::size_t i = 0; i < points.size(); ++i) {
        bool unique = true;
        for (std::size_t j = 0; j < i; ++j)
            if (b2DistanceSquared(points[i], points[j]) < 0.25f * b2_linearSlop * b2_linearSlop)
                unique = false;
        distinct += unique;
    }
    mv::check(distinct >= 3, "physics: a polygon shape has no area");
    // The cross products of neighbouring points add up to twice the signed area: a square of 1 by
    // 1 metre gives 0 + 1 + 1 + 0 = 2. This catches three distinct points on one line, which the
    // count lets through. The sign only tells the direction round the outline, so either direction
    // is accepted, but points in a crossing order can cancel out and be refused.
    double area2 = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const b2Vec2& p = points[i];
        const b2Vec2& q = points[(i + 1) % points.size()];
        area2 += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    mv::check(std::abs(area2) / 2 > 1e-5, "physics: a polygon shape has no area");
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->Set(points.data(), static_cast<int32>(points.size()));
    return polygon;
}

}  // namespace

// Box2D's callbacks only record; the world acts on them after the step.
class PhysicsWorld::Listener final : public b2ContactListener, public b2DestructionListener {
public:
    explicit Listener(PhysicsWorld& w) : world_(w) {}
    // Runs inside the world's step, where Box2D allows no body or joint to be made or destroyed;
    // that is why listeners are not called from here.
    void BeginContact(b2Contact* c) override {
        world_.recordContact(true, c->GetFixtureA(), c->GetFixtureB());
    }
    // Comes from a step, but also from disabling or destroying a body outside of one.
    void EndContact(b2Contact* c) override {
        world_.recordContact(false, c->GetFixtureA(), c->GetFixtureB());
    }
    // Box2D calls this for joints that it destroys along with a body, not for those ended by
    // DestroyJoint; PhysicsJoint::remove() clears its own record for that reason.
    void SayGoodbye(b2Joint* joint) override { world_.jointGone(joint); }
    void SayGoodbye(b2Fixture*) override {}

private:
    PhysicsWorld& world_;
};

// Gravity starts at 9.8 m/s² towards growing y, which is down on the display. The ground is a
// static body without fixtures: it touches nothing, has no entry in bodies_ and serves as the
// fixed end of touch joints.
PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0, 9.8f))), listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactListener(listener_.get());
    world_->SetDestructionListener(listener_.get());
    b2BodyDef ground;
    ground_ = world_->CreateBody(&ground);
}

// Joint handles and display objects may outlive the world, so their pointers into it are cleared
// first; a handle without a joint_ then ignores calls.
PhysicsWorld::~PhysicsWorld() {
    for (auto& [id, entry] : joints_)
        if (auto h = entry.handle.lock()) h->joint_ = nullptr;
    joints_.clear();
    for (auto& [id, body] : bodies_) {
        if (auto object = body->owner_.lock()) object->bodyProperties = nullptr;
    }
    // The Box2D world is freed here, while the listener and the body records it points to still
    // exist.
    destroying_ = true;
    world_.reset();
}

void PhysicsWorld::stop() {
    running_ = false;
    // The pointers are copied because destroyBody() erases from bodies_, which would break a loop
    // over the map itself. Joints go with their bodies, through jointGone().
    std::vector<PhysicsBody*> all;
    for (auto& [id, b] : bodies_)
        all.push_back(b.get());
    for (PhysicsBody* b : all)
        destroyBody(b);
    // Collisions not delivered yet are dropped; their bodies no longer exist.
    contacts_.clear();
}

void PhysicsWorld::setGravity(double gx, double gy) {
    if (!finite(gx, gy)) return;
    // In metres per second squared, not in display units.
    world_->SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy)));
}

Point PhysicsWorld::gravity() const {
    const b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

// Null once the object is freed or taken off the display. Its body stays until the next
// readMovedObjects() finds it without an owner.
std::shared_ptr<DisplayObject> PhysicsWorld::owner(const PhysicsBody& body) const {
    auto o = body.owner_.lock();
    return o && !o->removed() ? o : nullptr;
}

// Makes the Box2D body and our record of it, which point at each other. The answered reference
// stays good until the body is destroyed: the record lives on the heap, and moving its unique_ptr
// into bodies_ does not change its address.
PhysicsBody& PhysicsWorld::addBody(const std::shared_ptr<DisplayObject>& object, BodyType type,
                                   const std::vector<FixtureDef>& fixtures, const BodyOptions& options) {
    mv::check(object != nullptr && !object->removed(), "physics: addBody needs a display object on display");
    mv::check(body(object.get()) == nullptr, "physics: the object has a body already");
    mv::check(finite(object->x, object->y, object->rotation),
              "physics: the object's position is not a number");
    mv::check(finite(options.gravityScale, options.linearDamping, options.angularDamping),
              "physics: a body's gravity scale or damping is not a number");
    // A body left from a freed object whose address the new one now has.
    if (auto stale = byObject_.find(object.get()); stale != byObject_.end()) destroyBody(stale->second);
    // Build every shape first, so that a bad one leaves no half-made body behind.
    std::vector<std::unique_ptr<b2Shape>> shapes;
    // An empty list means one fixture with the defaults of FixtureDef, so a body starts with at
    // least one.
    const std::vector<FixtureDef> defs = fixtures.empty() ? std::vector<FixtureDef>{FixtureDef{}} : fixtures;
    for (const auto& def : defs)
        shapes.push_back(makeShape(def, *object));

    auto body = std::unique_ptr<PhysicsBody>(new PhysicsBody(*this, object, type));
    b2BodyDef bd;
    bd.type = box2dType(type);
    bd.position = toWorld(object->x, object->y);
    bd.angle = static_cast<float>(object->rotation / kDegreesPerRadian);
    bd.gravityScale = static_cast<float>(options.gravityScale);
    bd.linearDamping = static_cast<float>(options.linearDamping);
    bd.angularDamping = static_cast<float>(options.angularDamping);
    bd.fixedRotation = options.isFixedRotation;
    bd.bullet = options.isBullet;
    bd.enabled = options.isActive;
    // recordContact() gets from a Box2D body back to our record through this pointer.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(body.get());
    body->body_ = world_->CreateBody(&bd);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        b2FixtureDef fd;
        // CreateFixture copies the shape, so the shapes made above may end with this function.
        fd.shape = shapes[i].get();
        fd.density = static_cast<float>(defs[i].density);
        fd.friction = static_cast<float>(defs[i].friction);
        fd.restitution = static_cast<float>(defs[i].bounce);
        fd.isSensor = defs[i].isSensor;
        fd.filter.categoryBits = defs[i].filter.categoryBits;
        fd.filter.maskBits = defs[i].filter.maskBits;
        fd.filter.groupIndex = defs[i].filter.groupIndex;
        // Fixtures are numbered from 1 in the order of their definitions; the number reaches
        // listeners as selfElement or otherElement. The second definition gives 2.
        fd.userData.pointer = i + 1;
        body->body_->CreateFixture(&fd);
    }
    // The bare address is kept to find the entry in byObject_ again after the object itself is
    // gone.
    body->key_ = object.get();
    object->bodyProperties = body.get();
    // The place on which object and body agree. takePlace() compares with it, so the next step
    // does not take a new body for a moved one.
    body->syncedX_ = object->x;
    body->syncedY_ = object->y;
    body->syncedRotation_ = object->rotation;
    body->id_ = nextBodyId_++;
    // Taken before the move below, which leaves `body` null.
    PhysicsBody& result = *body;
    byObject_[object.get()] = body.get();
    bodies_[body->id_] = std::move(body);
    return result;
}

// Null also for an object that was removed from the display, though byObject_ may still hold its
// entry until the next step.
PhysicsBody* PhysicsWorld::body(const DisplayObject* object) const {
    auto it = byObject_.find(object);
    if (it == byObject_.end()) return nullptr;
    // A freed object whose address came back for a new one is not the body's owner.
    const auto o = it->second->owner_.lock();
    return o.get() == object && !o->removed() ? it->second : nullptr;
}

bool PhysicsWorld::removeBody(const DisplayObject* object) {
    // Looks in the map directly rather than through body(), so the body of an object already off
    // the display can be removed too.
    auto it = byObject_.find(object);
    if (it == byObject_.end()) return false;
    destroyBody(it->second);
    return true;
}

bool PhysicsBody::getProperty(std::string_view name, double& out) const {
    // Only the two speeds are known here, in units per second; for other names `out` is left
    // alone.
    if (name != "vx" && name != "vy") return false;
    const Point v = linearVelocity();
    out = name == "vx" ? v.x : v.y;
    return true;
}

bool PhysicsBody::setProperty(std::string_view name, double value) {
    if (name != "vx" && name != "vy") return false;
    // Box2D sets both parts of a speed at once, so the other part is read and written back. The
    // answer tells whether the name is known: a value that is not finite is ignored and still
    // answers true.
    const Point v = linearVelocity();
    if (name == "vx")
        setLinearVelocity(value, v.y);
    else
        setLinearVelocity(v.x, value);
    return true;
}

void PhysicsWorld::destroyBody(PhysicsBody* body) {
    // Destroying touching fixtures reports their contacts as ended: those are not collisions.
    destroying_ = true;
    // Box2D first destroys the joints on the body, and each comes back through jointGone(), which
    // empties its handle.
    world_->DestroyBody(body->body_);
    destroying_ = false;
    if (auto object = body->owner_.lock()) object->bodyProperties = nullptr;
    byObject_.erase(body->key_);
    // Frees the record, so `body` must not be used after this line.
    bodies_.erase(body->id_);
}

void PhysicsWorld::jointGone(b2Joint* joint) {
    // The joint's user data holds the id given by keepJoint(), not an address. Only our record and
    // the handle are cleared: Box2D is already destroying the joint.
    auto it = joints_.find(joint->GetUserData().pointer);
    if (it == joints_.end()) return;
    if (auto handle = it->second.handle.lock()) handle->joint_ = nullptr;
    joints_.erase(it);
}

void PhysicsWorld::recordContact(bool began, b2Fixture* a, b2Fixture* b) {
    if (destroying_) return;
    auto* ba = reinterpret_cast<PhysicsBody*>(a->GetBody()->GetUserData().pointer);
    auto* bb = reinterpret_cast<PhysicsBody*>(b->GetBody()->GetUserData().pointer);
    if (!ba || !bb) return;
    // The ids go along with the pointers because a body may be gone by the time of delivery; the
    // pointers alone could not tell.
    contacts_.push_back({began, ba, bb, ba->id_, bb->id_, static_cast<int>(a->GetUserData().pointer),
                         static_cast<int>(b->GetUserData().pointer)});
}

// Moves the body to where the program put its object. The exact comparison works because
// writeBack() stores the same doubles in both places, so an untouched object compares equal and
// its body is not set back to a rounded place. A place that is not a number differs too; the
// object then returns to its last good place and the answer is false.
bool PhysicsWorld::takePlace(PhysicsBody& b, DisplayObject& o) {
    if (o.x == b.syncedX_ && o.y == b.syncedY_ && o.rotation == b.syncedRotation_) return true;
    if (!finite(o.x, o.y, o.rotation)) {
        o.x = b.syncedX_;
        o.y = b.syncedY_;
        o.rotation = b.syncedRotation_;
        return false;
    }
    // The body jumps there and keeps its speed. It is woken since writeBack() passes over sleeping
    // bodies and a sleeping one would not fall from its new place.
    b.body_->SetTransform(toWorld(o.x, o.y), static_cast<float>(o.rotation / kDegreesPerRadian));
    b.body_->SetAwake(true);
    b.syncedX_ = o.x;
    b.syncedY_ = o.y;
    b.syncedRotation_ = o.rotation;
    return true;
}

void PhysicsWorld::readMovedObjects() {
    // Collected first, because destroying a body erases it from the map being walked.
    std::vector<PhysicsBody*> dead;
    for (auto& [id, b] : bodies_) {
        if (const auto o = owner(*b)) {
            takePlace(*b, *o);
        } else {
            dead.push_back(b.get());
        }
    }
    for (PhysicsBody* b : dead)
        destroyBody(b);
}

void PhysicsWorld::writeBack() {
    for (auto& [id, b] : bodies_) {
        // These bodies were not moved by the step, so their objects keep the exact values they
        // have.
        if (b->type_ == BodyType::Static || !b->body_->IsAwake() || !b->body_->IsEnabled()) continue;
        const auto o = owner(*b);
        if (!o) continue;
        const b2Vec2 p = b->body_->GetPosition();
        o->x = units(p.x);
        o->y = units(p.y);
        // With a fixed rotation the object's angle is left as it is, without a trip through float
        // radians.
        if (!b->body_->IsFixedRotation())
            o->rotation = static_cast<double>(b->body_->GetAngle()) * kDegreesPerRadian;
        b->syncedX_ = o->x;
        b->syncedY_ = o->y;
        b->syncedRotation_ = o->rotation;
    }
}

void PhysicsWorld::pinFollowers() {
    // When a heavy body stops against a wall, Box2D moves it back to the moment of impact but leaves
    // a body pinned to it where the whole step put it: a follower thousands of times lighter would
    // then trail its pin by a frame's travel. It belongs at its pin.
    for (const auto& [id, entry] : joints_) {
        b2Joint* joint = entry.joint;
        if (joint->GetType() != e_revoluteJoint) continue;
        b2Body* a = joint->GetBodyA();
        b2Body* b = joint->GetBodyB();
        // Static and kinematic bodies weigh infinitely much, so a dynamic body pinned to one
        // always counts as the light side, and two of them never qualify. Between dynamic bodies,
        // 0.002 kg against 5 kg qualifies (2 < 5) and 0.01 kg does not (10 < 5 is false).
        const auto weight = [](const b2Body* x) {
            return x->GetType() == b2_dynamicBody ? x->GetMass() : std::numeric_limits<float>::infinity();
        };
        const bool aLight = weight(a) * 1000 < weight(b), bLight = weight(b) * 1000 < weight(a);
        if (!aLight && !bLight) continue;
        b2Body* light = aLight ? a : b;
        b2Body* heavy = aLight ? b : a;
        const b2Vec2 pin = aLight ? joint->GetAnchorB() : joint->GetAnchorA();
        // From the light body's end of the joint to the heavy one's: with the pin at (2, 1) and
        // the light end at (1.9, 1) it is (0.1, 0). Gaps shorter than b2_linearSlop are within
        // Box2D's own tolerance and stay.
        const b2Vec2 off = pin - (aLight ? joint->GetAnchorA() : joint->GetAnchorB());
        if (off.LengthSquared() < b2_linearSlop * b2_linearSlop) continue;
        light->SetTransform(light->GetPosition() + off, light->GetAngle());
        // The light body takes the speed of the heavy one at the pin, turning included; its old
        // speed would carry it off the pin again.
        light->SetLinearVelocity(heavy->GetLinearVelocityFromWorldPoint(pin));
    }
}

void PhysicsWorld::step() {
    // Done even while the physics is not running, so bodies follow their objects and those without
    // an object are removed.
    readMovedObjects();
    if (!running_) return;
    // Each call advances the world by the same kTimeStep, with 8 velocity and 3 position
    // iterations.
    world_->Step(static_cast<float>(kTimeStep), 8, 3);
    // Before writeBack(), so that the objects receive the corrected places.
    pinFollowers();
    writeBack();
}

void PhysicsWorld::dispatchCollisions() {
    if (contacts_.empty()) return;
    std::vector<Contact> now;
    // Listeners may cause new contacts, for example by disabling a body. Those gather in the
    // emptied contacts_ for the next delivery instead of changing the list being walked.
    now.swap(contacts_);
    // Asks by id, since the address of a destroyed body may belong to a new one; ids are counted
    // up and not given again.
    const auto alive = [this](std::uint64_t id) { return bodies_.count(id) > 0; };
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Contact& c = now[i];
        // Each contact is told to both objects, first a's and then b's. firstSide is 1 for a
        // contact whose first side was served before an exception.
        for (int side = c.firstSide; side < 2; ++side) {
            // Listeners of the first side may have removed either body.
            if (!alive(c.idA) || !alive(c.idB)) break;
            PhysicsBody* self = side == 0 ? c.a : c.b;
            PhysicsBody* other = side == 0 ? c.b : c.a;
            // These shared pointers keep both objects alive through the call, even if a listener
            // lets go of them.
            const auto selfObject = owner(*self), otherObject = owner(*other);
            if (!selfObject || !otherObject) break;
            if (!selfObject->hasEventListener("collision")) continue;
            const EventTexts& t = texts_;
            // A fresh table for each side: what one listener writes into it does not reach the
            // other.
            auto event = mv::table();
            event->rawset(t.name, t.collision);
            event->rawset(t.phase, c.began ? t.began : t.ended);
            event->rawset(t.target, mv::Value(selfObject));
            event->rawset(t.other, mv::Value(otherObject));
            event->rawset(t.selfElement, side == 0 ? c.elementA : c.elementB);
            event->rawset(t.otherElement, side == 0 ? c.elementB : c.elementA);
            try {
                selfObject->dispatchEvent(event);
            } catch (...) {
                // What is not delivered yet comes first in the next delivery.
                std::vector<Contact> rest;
                // If the first side threw, its contact still owes the second side; if the second
                // threw, the contact is done. With 5 contacts and a throw at index 2 on the first
                // side, the rest is contact 2 from side 1, then 3 and 4, ahead of anything
                // recorded meanwhile.
                if (side == 0) {
                    rest.push_back(c);
                    rest.back().firstSide = 1;
                }
                rest.insert(rest.end(), now.begin() + static_cast<std::ptrdiff_t>(i) + 1, now.end());
                contacts_.insert(contacts_.begin(), rest.begin(), rest.end());
                throw;
            }
        }
    }
}

// Needs joint_ to be set already. The id in the joint's user data lets jointGone() and remove()
// find the record, and the record does not keep the handle alive.
void PhysicsWorld::keepJoint(const std::shared_ptr<PhysicsJoint>& joint) {
    const std::uint64_t id = nextJointId_++;
    joint->joint_->GetUserData().pointer = id;
    joints_[id] = {joint->joint_, joint};
}

std::shared_ptr<TouchJoint> PhysicsWorld::newTouchJoint(const DisplayObject* object, double x, double y,
                                                        const TouchJointOptions& options) {
    PhysicsBody* b = body(object);
    mv::check(b != nullptr, "physics: a touch joint needs an object with a body");
    // The joint is anchored where the object is now, also when it was moved since the last step.
    takePlace(*b, *owner(*b));
    b2MouseJointDef def;
    // The body is pulled towards the target from the fixed ground. Box2D grips it at the point
    // that lies under the target when the joint is made.
    def.bodyA = ground_;
    def.bodyB = b->body_;
    def.target = toWorld(x, y);
    def.maxForce = static_cast<float>(options.maxForce);
    // Turns a frequency and damping ratio into the spring values that Box2D wants, using the
    // body's mass, so the same options feel alike on light and heavy bodies.
    b2LinearStiffness(def.stiffness, def.damping, static_cast<float>(options.frequency),
                      static_cast<float>(options.dampingRatio), def.bodyA, def.bodyB);
    auto joint = std::shared_ptr<TouchJoint>(new TouchJoint(*this));
    joint->frequency_ = options.frequency;
    joint->dampingRatio_ = options.dampingRatio;
    joint->joint_ = world_->CreateJoint(&def);
    keepJoint(joint);
    // A sleeping body would not follow the target.
    b->body_->SetAwake(true);
    return joint;
}

std::shared_ptr<PivotJoint> PhysicsWorld::newPivotJoint(const DisplayObject* a, const DisplayObject* b,
                                                        double x, double y) {
    PhysicsBody* ba = body(a);
    PhysicsBody* bb = body(b);
    mv::check(ba && bb, "physics: a pivot joint needs two objects with bodies");
    mv::check(ba != bb, "physics: a pivot joint needs two different bodies");
    // Initialize() fixes the pin in each body's own coordinates from where the bodies are now, so
    // both must first catch up with their objects.
    takePlace(*ba, *owner(*ba));
    takePlace(*bb, *owner(*bb));
    b2RevoluteJointDef def;
    def.Initialize(ba->body_, bb->body_, toWorld(x, y));
    auto joint = std::shared_ptr<PivotJoint>(new PivotJoint(*this));
    joint->joint_ = world_->CreateJoint(&def);
    keepJoint(joint);
    return joint;
}

// ---- Bodies

void PhysicsBody::setSensor(bool sensor) {
    // Sets all fixtures alike, replacing what each definition chose.
    for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        f->SetSensor(sensor);
}

// True only when each fixture is a sensor; one solid fixture, or none at all, answers false.
bool PhysicsBody::isSensor() const {
    const b2Fixture* f = body_->GetFixtureList();
    if (!f) return false;
    for (; f; f = f->GetNext())
        if (!f->IsSensor()) return false;
    return true;
}

void PhysicsBody::setActive(bool active) {
    // Setting the state it has already does nothing.
    if (active == body_->IsEnabled()) return;
    // Disabling ends the body's contacts: report those as ended collisions, as they are.
    body_->SetEnabled(active);
}

bool PhysicsBody::isActive() const {
    return body_->IsEnabled();
}
void PhysicsBody::setAwake(bool awake) {
    // Putting a body to sleep also sets its speeds to zero.
    body_->SetAwake(awake);
}
bool PhysicsBody::isAwake() const {
    return body_->IsAwake();
}
void PhysicsBody::setGravityScale(double scale) {
    if (!finite(scale)) return;
    // A sleeping body would not feel its new weight until something woke it.
    body_->SetGravityScale(static_cast<float>(scale));
    // Only dynamic bodies feel gravity, so others are not woken.
    if (type_ == BodyType::Dynamic) body_->SetAwake(true);
}
double PhysicsBody::gravityScale() const {
    return body_->GetGravityScale();
}
void PhysicsBody::setLinearDamping(double damping) {
    if (finite(damping)) body_->SetLinearDamping(static_cast<float>(damping));
}
double PhysicsBody::linearDamping() const {
    return body_->GetLinearDamping();
}
void PhysicsBody::setAngularDamping(double damping) {
    if (finite(damping)) body_->SetAngularDamping(static_cast<float>(damping));
}
void PhysicsBody::setFixedRotation(bool fixed) {
    // Box2D also stops the body's turning when this changes.
    body_->SetFixedRotation(fixed);
}
bool PhysicsBody::isFixedRotation() const {
    return body_->IsFixedRotation();
}
void PhysicsBody::setBullet(bool bullet) {
    // A bullet is checked along its path against moving bodies too, so a fast one does not pass
    // through them between steps.
    body_->SetBullet(bullet);
}

void PhysicsBody::setLinearVelocity(double vx, double vy) {
    if (finite(vx, vy)) body_->SetLinearVelocity(toWorld(vx, vy));
}

Point PhysicsBody::linearVelocity() const {
    const b2Vec2 v = body_->GetLinearVelocity();
    return {units(v.x), units(v.y)};
}

void PhysicsBody::setAngularVelocity(double degreesPerSecond) {
    if (!finite(degreesPerSecond)) return;
    // 180 degrees per second becomes about 3.1416 radians per second.
    body_->SetAngularVelocity(static_cast<float>(degreesPerSecond / kDegreesPerRadian));
}

double PhysicsBody::angularVelocity() const {
    return body_->GetAngularVelocity() * kDegreesPerRadian;
}

void PhysicsBody::applyForce(double fx, double fy, double px, double py) {
    if (!finite(fx, fy) || !finite(px, py)) return;
    // The force is in newtons and unscaled; only the point is converted, from display units. The
    // last argument wakes the body.
    body_->ApplyForce(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), toWorld(px, py), true);
}

void PhysicsBody::applyForce(double fx, double fy) {
    if (!finite(fx, fy)) return;
    // Acts at the centre of mass, so it does not turn the body.
    body_->ApplyForceToCenter(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), true);
}

void PhysicsBody::applyLinearImpulse(double ix, double iy, double px, double py) {
    if (!finite(ix, iy) || !finite(px, py)) return;
    // Changes the speed at once instead of over a step: 2 newton-seconds through the centre of a 4
    // kg body add 0.5 metres per second.
    body_->ApplyLinearImpulse(b2Vec2(static_cast<float>(ix), static_cast<float>(iy)), toWorld(px, py), true);
}

void PhysicsBody::applyTorque(double torque) {
    if (finite(torque)) body_->ApplyTorque(static_cast<float>(torque), true);
}

double PhysicsBody::mass() const {
    return body_->GetMass();
}

std::size_t PhysicsBody::fixtureCount() const {
    std::size_t n = 0;
    for (const b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext())
        ++n;
    return n;
}

// ---- Joints

void PhysicsJoint::remove() {
    // A second call, or one after a body took the joint with it, does nothing.
    if (!joint_) return;
    b2Joint* j = joint_;
    // The id is read while the joint still exists. The record is erased here because DestroyJoint
    // does not report to the listener.
    world_.joints_.erase(j->GetUserData().pointer);
    joint_ = nullptr;
    world_.world_->DestroyJoint(j);
}

bool PhysicsJoint::getProperty(std::string_view, double&) const {
    return false;
}
bool PhysicsJoint::setProperty(std::string_view, double) {
    return false;
}

void TouchJoint::setTarget(double x, double y) {
    if (joint_ && finite(x, y)) static_cast<b2MouseJoint*>(joint_)->SetTarget(toWorld(x, y));
}

Point TouchJoint::target() const {
    // Without its joint the handle answers an empty point.
    if (!joint_) return {};
    const b2Vec2 t = static_cast<b2MouseJoint*>(joint_)->GetTarget();
    return {units(t.x), units(t.y)};
}

void TouchJoint::setMaxForce(double newtons) {
    if (joint_) static_cast<b2MouseJoint*>(joint_)->SetMaxForce(static_cast<float>(newtons));
}

double TouchJoint::maxForce() const {
    return joint_ ? static_cast<b2MouseJoint*>(joint_)->GetMaxForce() : 0;
}

void TouchJoint::setFrequency(double hertz, double dampingRatio) {
    // Both values are kept even when the joint is gone.
    frequency_ = hertz;
    dampingRatio_ = dampingRatio;
    if (!joint_) return;
    auto* j = static_cast<b2MouseJoint*>(joint_);
    float stiffness = 0, damping = 0;
    // Worked out again from the mass the body has now; a later change of mass needs another call.
    b2LinearStiffness(stiffness, damping, static_cast<float>(hertz), static_cast<float>(dampingRatio),
                      j->GetBodyA(), j->GetBodyB());
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
}

bool TouchJoint::getProperty(std::string_view name, double& out) const {
    if (!joint_) return false;
    if (name == "targetX")
        out = target().x;
    else if (name == "targetY")
        out = target().y;
    else
        return false;
    return true;
}

bool TouchJoint::setProperty(std::string_view name, double value) {
    if (!joint_) return false;
    // The target is set as a whole, so the coordinate not named is passed back unchanged.
    const Point t = target();
    if (name == "targetX")
        setTarget(value, t.y);
    else if (name == "targetY")
        setTarget(t.x, value);
    else
        return false;
    return true;
}

}  // namespace platform
