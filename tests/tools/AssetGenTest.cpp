// The committed assets are exactly what the generator writes: a change of art code without
// regenerating, or a generator whose output varies between runs, fails here.

#include "platform/io/Database.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a database holds: every table's statement and its number of rows. SQLite writes its own
// version into the file's header, so two equal databases need not be equal bytes.
std::string databaseContents(const fs::path& p) {
    const auto db = platform::Database::openReadOnly(p.string());
    std::string contents;
    for (const auto& row : db->query("SELECT name, sql FROM sqlite_master ORDER BY name")) {
        const std::string name = row->string("name");
        contents += row->string("sql") + " -- " +
                    std::to_string(db->query("SELECT * FROM \"" + name + "\"").size()) + " rows\n";
    }
    return contents;
}

TEST(AssetGenerator, RegeneratingGivesTheCommittedBytes) {
    const testing_support::TempDir folder;
    const fs::path out = folder.path();
    const std::string command =
        std::string(ZAVRU_BINARY_DIR "/tools/assetgen/zavru_assetgen --out ") + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::path rel = fs::relative(e.path(), out);
        const fs::path committed = fs::path(ZAVRU_SOURCE_DIR) / rel;
        ASSERT_TRUE(fs::exists(committed)) << rel << " is generated but not in the tree";
        if (rel.extension() == ".sqlite") {
            EXPECT_EQ(databaseContents(e.path()), databaseContents(committed))
                << rel << " differs: run zavru_assetgen and commit";
            continue;
        }
        EXPECT_TRUE(readAll(e.path()) == readAll(committed))
            << rel << " differs: run zavru_assetgen and commit";
    }
    // sheets and descriptions, models, shapes, layers, tile and close button, launch images, bitmap fonts,
    // sounds, C++ table, contact sheet, seed database
    EXPECT_GE(files, 26 + 2 + 10 + 2 + 10 + 4 + 61 + 1 + 1 + 1);
}

}  // namespace
