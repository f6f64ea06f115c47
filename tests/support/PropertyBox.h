#pragma once
// A stand-in for what tweens animate: named numbers in a map (a name the map lacks is a property the
// object does not offer) and a switch that makes it gone.

#include "platform/core/PropertyTarget.h"
#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace testing_support {

using Properties = std::map<std::string, double, std::less<>>;

struct PropertyBox : mv::Object, platform::PropertyTarget {
    explicit PropertyBox(Properties p) : props(std::move(p)) {}

    bool getProperty(std::string_view name, double& out) const override {
        auto it = props.find(name);
        if (it == props.end()) return false;
        out = it->second;
        return true;
    }
    bool setProperty(std::string_view name, double value) override {
        auto it = props.find(name);
        if (it == props.end()) return false;
        it->second = value;
        return true;
    }
    bool alive() const override { return isAlive; }
    double operator[](const std::string& name) const { return props.at(name); }

    Properties props;
    bool isAlive = true;
};

}  // namespace testing_support
