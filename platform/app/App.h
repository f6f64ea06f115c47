#pragma once
// The program around the engine: the command line's choices applied to one run.

#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"

#include <functional>
#include <string>

namespace platform {

// Makes the engine, opens the window or the offscreen picture, plays the input script, calls
// `start` to build the first scene, runs until the command line's limit or the end of the program,
// and writes the screenshots asked for. SIGTERM and SIGINT end the run as closing the window does.
// Answers the process exit code: 0, 1 when the run failed, kBadValueExit for an input script that
// cannot be played (said on stderr with the help hint).
int runProgram(const CommandLine& commandLine, const std::string& resourceDir,
               const std::function<void(Engine&)>& start);

}  // namespace platform
