#pragma once
// 2D physics over Box2D. Bodies belong to display objects: the world reads an object's position
// when the program has moved it, and writes the body's position and rotation back after every step.
//
// Units: content units (30 per metre) for positions, shapes and velocities (units per second);
// gravity in metres per second squared (y down, the default (0, 9.8)); density in kilograms per
// square metre; forces and a touch joint's maximum force in newtons. A body's position is its
// object's (x, y) in the object's parent group, so bodies that meet should live in groups that are
// not moved or scaled against each other.
//
// Collisions are recorded during the step and delivered afterwards by dispatchCollisions(): a
// listener may remove bodies, joints and objects freely. Box2D is never called from inside its own
// callbacks.

#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class b2World;
class b2Body;
class b2Joint;
class b2Fixture;

namespace platform {

inline constexpr double kUnitsPerMetre = 30;

enum class BodyType { Static, Kinematic, Dynamic };

struct CollisionFilter {
    std::uint16_t categoryBits = 1;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

// One fixture: a convex polygon (flat list x1, y1, x2, y2 ... of 3 to 8 points around the body's
// origin), a circle (`radius` > 0) or, with neither, the object's own bounds.
struct FixtureDef {
    std::vector<double> shape;
    double radius = 0;
    double density = 1;
    double friction = 0.3;
    double bounce = 0;
    CollisionFilter filter;
    bool isSensor = false;
};

struct BodyOptions {
    double gravityScale = 1;
    double linearDamping = 0;
    double angularDamping = 0;
    bool isFixedRotation = false;
    bool isBullet = false;  // continuous collision for fast bodies
    bool isActive = true;
};

class PhysicsWorld;

// A body answers its velocity as the named properties "vx" and "vy" (units per second), so that
// tweens can animate it through its display object.
class PhysicsBody final : public PropertyTarget {
public:
    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

    DisplayObject* object() const { return owner_.lock().get(); }
    BodyType type() const { return type_; }

    // Every fixture at once.
    void setSensor(bool sensor);
    bool isSensor() const;
    void setActive(bool active);
    bool isActive() const;
    void setAwake(bool awake);
    bool isAwake() const;
    void setGravityScale(double scale);
    double gravityScale() const;
    void setLinearDamping(double damping);
    double linearDamping() const;
    void setAngularDamping(double damping);
    void setFixedRotation(bool fixed);
    bool isFixedRotation() const;
    void setBullet(bool bullet);

    // Units per second.
    void setLinearVelocity(double vx, double vy);
    Point linearVelocity() const;
    // Degrees per second, clockwise.
    void setAngularVelocity(double degreesPerSecond);
    double angularVelocity() const;
    // A force in newtons at a point in world units; wakes the body.
    void applyForce(double fx, double fy, double px, double py);
    void applyForce(double fx, double fy);  // at the centre of mass
    void applyLinearImpulse(double ix, double iy, double px, double py);
    void applyTorque(double torque);
    // Kilograms.
    double mass() const;
    std::size_t fixtureCount() const;

    b2Body* box2d() const { return body_; }

private:
    friend class PhysicsWorld;
    PhysicsBody(PhysicsWorld& world, std::weak_ptr<DisplayObject> owner, BodyType type)
        : world_(world), owner_(std::move(owner)), type_(type) {}

    PhysicsWorld& world_;
    std::weak_ptr<DisplayObject> owner_;
    const DisplayObject* key_ = nullptr;
    std::uint64_t id_ = 0;  // the world's count of bodies made: never reused
    BodyType type_;
    b2Body* body_ = nullptr;
    // The object's place as the world last wrote or read it: a difference means the program moved it.
    double syncedX_ = 0, syncedY_ = 0, syncedRotation_ = 0;
};

// A joint; its handle stays valid after the joint is gone (removed, or its body removed) and then
// does nothing.
class PhysicsJoint : public PropertyTarget {
public:
    ~PhysicsJoint() override = default;
    bool exists() const { return joint_ != nullptr; }
    bool alive() const override { return exists(); }
    // Removes the joint from the world; nothing when it is gone already.
    void remove();

    // PropertyTarget: a touch joint's "targetX" and "targetY".
    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

protected:
    friend class PhysicsWorld;
    explicit PhysicsJoint(PhysicsWorld& world) : world_(world) {}
    PhysicsWorld& world_;
    b2Joint* joint_ = nullptr;
};

struct TouchJointOptions {
    double maxForce = 1000;  // newtons
    double frequency = 5;    // hertz
    double dampingRatio = 0.7;
};

// Pulls a point of a body towards a target (a finger, a station).
class TouchJoint : public PhysicsJoint {
public:
    using PhysicsJoint::PhysicsJoint;
    void setTarget(double x, double y);
    Point target() const;
    void setMaxForce(double newtons);
    double maxForce() const;
    // Recomputes the spring from a frequency and damping ratio for the body's present mass.
    void setFrequency(double hertz, double dampingRatio);
    double frequency() const { return frequency_; }
    double dampingRatio() const { return dampingRatio_; }

    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

private:
    friend class PhysicsWorld;
    double frequency_ = 5, dampingRatio_ = 0.7;
};

// Pins two bodies together at a world point; they may turn about it.
class PivotJoint : public PhysicsJoint {
public:
    using PhysicsJoint::PhysicsJoint;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // start() runs the world (after a pause, it goes on); pause() keeps everything and stops
    // stepping; stop() pauses and removes every body and joint.
    void start() { running_ = true; }
    void pause() { running_ = false; }
    void stop();
    bool isRunning() const { return running_; }

    void setGravity(double gx, double gy);
    Point gravity() const;

    // The body of an object, made from its fixtures (an empty list: one fixture of the object's
    // bounds). An object has at most one body: a second one is refused (mv::Error), as is a shape
    // Box2D cannot take (fewer than 3 or more than 8 points, no area).
    PhysicsBody& addBody(const std::shared_ptr<DisplayObject>& object, BodyType type,
                         const std::vector<FixtureDef>& fixtures = {}, const BodyOptions& options = {});
    // The object's body, or null.
    PhysicsBody* body(const DisplayObject* object) const;
    // Removes the object's body (and its joints). False when it had none.
    bool removeBody(const DisplayObject* object);
    std::size_t bodyCount() const { return bodies_.size(); }

    // A touch joint on the object's body, holding it at the world point (x, y); the target starts there.
    std::shared_ptr<TouchJoint> newTouchJoint(const DisplayObject* object, double x, double y,
                                              const TouchJointOptions& options = {});
    // A pivot joint between two bodies at the world point (x, y).
    std::shared_ptr<PivotJoint> newPivotJoint(const DisplayObject* a, const DisplayObject* b, double x,
                                              double y);

    // The frame loop's Physics step: when running, takes positions the program gave the objects,
    // advances one fixed step of 1/60 s, writes the bodies' positions back and records collisions.
    // Bodies of removed objects are dropped first.
    void step();
    // The frame loop's delivery after the step: "collision" events on both objects of each recorded
    // contact, in the order they happened: {name = "collision", phase = "began" | "ended",
    // target = the object, other = the other object, selfElement, otherElement (fixture numbers
    // from 1)}. Contacts of bodies removed meanwhile are skipped; contacts that a listener causes
    // wait for the next delivery, and so do those left when a listener throws.
    void dispatchCollisions();
    std::size_t pendingCollisions() const { return contacts_.size(); }

    static constexpr double kTimeStep = 1.0 / 60.0;

private:
    friend class PhysicsBody;
    friend class PhysicsJoint;
    friend class TouchJoint;
    class Listener;
    struct Contact {
        bool began;
        PhysicsBody* a;
        PhysicsBody* b;
        std::uint64_t idA, idB;
        int elementA, elementB;
        int firstSide = 0;  // 1: side a was told already (its listener threw)
    };

    void destroyBody(PhysicsBody* body);
    void jointGone(b2Joint* joint);
    void recordContact(bool began, b2Fixture* a, b2Fixture* b);
    // Moves the body to where the program put its object; false when that place is not a number.
    bool takePlace(PhysicsBody& body, DisplayObject& object);
    void readMovedObjects();
    void pinFollowers();
    void writeBack();
    std::shared_ptr<DisplayObject> owner(const PhysicsBody& body) const;

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    b2Body* ground_ = nullptr;
    bool running_ = false;
    bool destroying_ = false;
    // Bodies and joints are walked in the order they were made, never in an order of addresses: the
    // order in which bodies are moved decides the order in which Box2D finds their contacts, and so
    // the order of the frame's collision events; a seeded run must repeat in every process.
    // A recorded contact counts only while both its bodies' ids are still here.
    std::map<std::uint64_t, std::unique_ptr<PhysicsBody>> bodies_;
    std::unordered_map<const DisplayObject*, PhysicsBody*> byObject_;
    std::uint64_t nextBodyId_ = 1;
    struct JointEntry {
        b2Joint* joint;
        std::weak_ptr<PhysicsJoint> handle;
    };
    // Keyed by the id kept in the Box2D joint's user data.
    std::map<std::uint64_t, JointEntry> joints_;
    std::uint64_t nextJointId_ = 1;
    void keepJoint(const std::shared_ptr<PhysicsJoint>& joint);
    std::vector<Contact> contacts_;
    // The texts of collision events, made once: a busy frame builds hundreds of events.
    struct EventTexts {
        mv::Value name{"name"}, collision{"collision"}, phase{"phase"}, began{"began"}, ended{"ended"},
            target{"target"}, other{"other"}, selfElement{"selfElement"}, otherElement{"otherElement"};
    } texts_;
};

}  // namespace platform
