#pragma once
// Runs a built program the way a user's shell would and keeps what it printed.

#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace testing_support {

// Runs `program args` (args as shell words), its output and errors into a file in `dir`. Answers
// its exit code, or -1 when it did not exit by itself (a signal ended it); what it printed is in
// `output`.
inline int runProgram(const std::string& program, const std::string& args, std::string& output,
                      const TempDir& dir);

// The same, its output and errors into the file `log` (runs side by side each keep their own).
inline int runProgramLogged(const std::string& program, const std::string& args, std::string& output,
                            const std::string& log) {
    const int status = std::system((program + " " + args + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int runProgram(const std::string& program, const std::string& args, std::string& output,
                      const TempDir& dir) {
    return runProgramLogged(program, args, output, dir / "output.txt");
}

}  // namespace testing_support
