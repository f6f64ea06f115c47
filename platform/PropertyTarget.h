#pragma once
// Anything whose numeric properties can be read and written by name: display objects, and the
// proxies that tweens animate (a colour proxy, a joint's target). Tweens only see this.

#include <string_view>

namespace platform {

class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;
    // False when the target has no such numeric property.
    virtual bool getProperty(std::string_view name, double& out) const = 0;
    virtual bool setProperty(std::string_view name, double value) = 0;
    // False once the target is gone (a removed display object): tweens of it stop.
    virtual bool alive() const { return true; }
};

}  // namespace platform
