/*
 * Keeps a virtual x and y for a group and passes each change on to the children as an offset,
 * leaving the group's own position alone. Access by name goes through the same setters and stored
 * values, while other names fall to the base group. The module registered at the end makes such
 * groups.
 */
#include "mvlibrary/ui/MVPhysicsGroup.h"

#include "mvlibrary/core/MVRequire.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

void PhysicsGroup::setX(double v) {
    // Setting 10 and then 25 moves the children by 10 and then by 15, so a child added in between
    // moves only by 15.
    const double delta = v - virtualX_.value_or(0);
    for (const auto& child : children())
        child->x += delta;
    virtualX_ = v;
}

void PhysicsGroup::setY(double v) {
    const double delta = v - virtualY_.value_or(0);
    for (const auto& child : children())
        child->y += delta;
    virtualY_ = v;
}

bool PhysicsGroup::getProperty(std::string_view name, double& out) const {
    if (name == "x" || name == "y") {
        // Nothing before the first set: a reader by name (a tween among them) finds no value to start
        // from, rather than one made up.
        const std::optional<double>& v = name == "x" ? virtualX_ : virtualY_;
        if (!v) return false;
        out = *v;
        return true;
    }
    return Group::getProperty(name, out);
}

bool PhysicsGroup::setProperty(std::string_view name, double value) {
    if (name == "x") {
        setX(value);
        return true;
    }
    if (name == "y") {
        setY(value);
        return true;
    }
    return Group::setProperty(name, value);
}

std::shared_ptr<MVPhysicsGroup> MVPhysicsGroup::of(platform::Engine& engine) {
    return requireLibrary(engine, "MVPhysicsGroup").as<MVPhysicsGroup>();
}

std::shared_ptr<PhysicsGroup> MVPhysicsGroup::newGroup() const {
    return std::make_shared<PhysicsGroup>();
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVPhysicsGroup", [](platform::Engine&) {
    return mv::Value(std::make_shared<MVPhysicsGroup>());
});
}  // namespace

}  // namespace mvlibrary
