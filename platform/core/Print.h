#pragma once
// The program's one text output. Every module prints through it, so a test can capture what the
// program says by putting a function named "print" into the engine's globals; without one, each
// text goes to standard output on a line of its own.

#include <string_view>

namespace platform {

class Engine;

void print(Engine& engine, std::string_view text);

}  // namespace platform
