#pragma once
// The seed of the saved games: an SQLite database holding the saved-games tables and no rows.

#include <filesystem>

void writeSeedDatabase(const std::filesystem::path& path);
