// The architecture's map names every module the program registers, so a new module cannot go
// unmentioned.

#include "platform/core/Modules.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

TEST(RegisteredModules, TheArchitectureNamesEveryOne) {
    std::ifstream in(std::filesystem::path(ZAVRU_SOURCE_DIR) / "docs" / "ARCHITECTURE.md");
    ASSERT_TRUE(in) << "docs/ARCHITECTURE.md";
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto names = platform::ModuleRegistry::builtin().names();
    ASSERT_GT(names.size(), 100u);
    std::string missing;
    for (const std::string& name : names)
        if (doc.find("`" + name + "`") == std::string::npos) missing += "`" + name + "`, ";
    EXPECT_TRUE(missing.empty()) << "not named in docs/ARCHITECTURE.md: " << missing;
}

}  // namespace
