#pragma once
// What an engine prints, captured through the "print" global.

#include "platform/app/Engine.h"

#include <memory>
#include <string>
#include <vector>

using Printed = std::shared_ptr<std::vector<std::string>>;

inline Printed capturePrints(platform::Engine& engine) {
    auto printed = std::make_shared<std::vector<std::string>>();
    engine.globals().set("print", [printed](mv::Args a) { printed->push_back(mv::arg(a, 0).string()); });
    return printed;
}
