/*
 * Writes console messages, reads the debug switch from the engine's globals and quotes strings for
 * message texts.
 */
#include "mvlibrary/MVUtil.h"

#include "platform/Engine.h"

#include <cstdio>

namespace mvlib::util {

void print(std::string_view message) {
    // Written by length, so a view with no terminating zero still prints exactly its own
    // characters.
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool debugBuild(platform::Engine& engine) {
    const mv::TablePtr config = engine.globals().table("configMV");
    return config && config->get("debug").truthy();
}

std::string injectiveToString(const mv::Value& value) {
    if (value.isString()) return "\"" + value.string() + "\"";
    return value.toString();
}

}  // namespace mvlib::util
