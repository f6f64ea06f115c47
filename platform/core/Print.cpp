/*
 * Sends text to the global "print" function, looked up on each call, or else to stdout, flushed at
 * once.
 */
#include "platform/core/Print.h"

#include "platform/app/Engine.h"

#include <cstdio>

namespace platform {

void print(Engine& engine, std::string_view text) {
    const mv::Value sink = engine.globals().get("print");
    if (sink.isFunction()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
