#include "mvlibrary/ui/MVPhysicsGroup.h"

#include "platform/core/Modules.h"

namespace mvlibrary {

void PhysicsGroup::setX(double v) {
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
        // A tween reads where it starts from: 0 before the first set, as the setters count.
        out = (name == "x" ? virtualX_ : virtualY_).value_or(0);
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

namespace MVPhysicsGroup {
std::shared_ptr<PhysicsGroup> newGroup() {
    return std::make_shared<PhysicsGroup>();
}
}  // namespace MVPhysicsGroup

namespace {
const platform::RegisterModule registration("mvlibrary.MVPhysicsGroup",
                                            [](platform::Engine&) { return mv::Value(); });
}  // namespace

}  // namespace mvlibrary
