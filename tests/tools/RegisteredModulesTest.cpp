// The module list names every module the program registers and nothing else, so a new module cannot go
// unmentioned and a removed one cannot stay listed.

#include "platform/core/Modules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

// The backquoted names of the "Registered modules" section, up to the next section.
std::set<std::string> listedNames(const std::string& doc) {
    const std::string heading = "\n## Registered modules\n";
    const std::size_t start = doc.find(heading);
    if (start == std::string::npos) return {};
    const std::size_t end = doc.find("\n## ", start + heading.size());
    const std::string section = doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::set<std::string> names;
    for (std::size_t open = section.find("- "); open != std::string::npos;) {
        const std::size_t lineEnd = section.find('\n', open);
        const std::string line = section.substr(open, lineEnd - open);
        for (std::size_t a = line.find('`'); a != std::string::npos; a = line.find('`', a)) {
            const std::size_t b = line.find('`', a + 1);
            if (b == std::string::npos) break;
            names.insert(line.substr(a + 1, b - a - 1));
            a = b + 1;
        }
        open = lineEnd == std::string::npos ? std::string::npos : section.find("\n- ", lineEnd);
        if (open != std::string::npos) ++open;
    }
    return names;
}

TEST(RegisteredModules, TheListNamesEveryOneAndNoOther) {
    std::ifstream in(std::filesystem::path(ZAVRU_SOURCE_DIR) / "docs" / "MODULES.md");
    ASSERT_TRUE(in) << "docs/MODULES.md";
    const std::string doc{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::set<std::string> listed = listedNames(doc);
    const auto registered = platform::ModuleRegistry::builtin().names();
    ASSERT_GT(registered.size(), 100u);
    std::string missing, extra;
    for (const std::string& name : registered)
        if (!listed.count(name)) missing += "`" + name + "`, ";
    for (const std::string& name : listed)
        if (std::find(registered.begin(), registered.end(), name) == registered.end())
            extra += "`" + name + "`, ";
    EXPECT_TRUE(missing.empty()) << "registered but not listed in docs/MODULES.md: " << missing;
    EXPECT_TRUE(extra.empty()) << "listed in docs/MODULES.md but not registered: " << extra;
}

TEST(RegisteredModules, OnlyTheListSectionCounts) {
    // A name mentioned elsewhere in the document does not count as listed.
    const std::string doc = "# M\nSee `mvlibrary.MVShop` here.\n\n## Registered modules\n- a: `A`, "
                            "`B`.\n\n## Module index\n`C`\n";
    EXPECT_EQ(listedNames(doc), (std::set<std::string>{"A", "B"}));
}

}  // namespace
