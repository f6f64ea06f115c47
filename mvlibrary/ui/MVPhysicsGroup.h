#pragma once
// The physics group: a display group that stays where it is and moves its present children instead
// when its x or y is set, through its setters or by name (so tweens move it too); reading x or y
// answers the value last set, and nothing before the first set (by name too).

#include "platform/core/Value.h"
#include "platform/display/Display.h"

#include <memory>
#include <optional>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class PhysicsGroup final : public platform::Group {
public:
    std::string_view typeName() const override { return "MVPhysicsGroup"; }

    // Nothing before the first set.
    std::optional<double> getX() const { return virtualX_; }
    std::optional<double> getY() const { return virtualY_; }
    // Moves every present child by v less the previous value (0 before the first set).
    void setX(double v);
    void setY(double v);

    bool getProperty(std::string_view name, double& out) const override;
    bool setProperty(std::string_view name, double value) override;

private:
    std::optional<double> virtualX_, virtualY_;
};

// The module object ("mvlibrary.MVPhysicsGroup").
class MVPhysicsGroup final : public mv::Object {
public:
    std::string_view typeName() const override { return "MVPhysicsGroup"; }
    static std::shared_ptr<MVPhysicsGroup> of(platform::Engine& engine);
    std::shared_ptr<PhysicsGroup> newGroup() const;
};

}  // namespace mvlibrary
