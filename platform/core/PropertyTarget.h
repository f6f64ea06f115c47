#pragma once
// Anything whose numeric properties can be read and written by name: display objects, and the
// proxies that tweens animate (a colour proxy, a joint's target). Tweens only see this.

#include <cstddef>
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

// A numeric property that is a plain field of its object, by name: targets list theirs in a table.
template <class T>
struct FieldProperty {
    std::string_view name;
    double T::*field;
};

// The field of the property named `name` in a table; null when the table has no such name.
template <class T, std::size_t N>
constexpr double T::*fieldNamed(const FieldProperty<T> (&table)[N], std::string_view name) {
    for (const auto& p : table) {
        if (p.name == name) return p.field;
    }
    return nullptr;
}

}  // namespace platform
