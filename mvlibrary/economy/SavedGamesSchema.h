#pragma once
// The schema of the saved-games database: its two tables, which the seed database holds with no rows
// and which the start-up makes in a database that lacks them. Plain text, so that the asset generator
// makes the seed from the same statements.

#include <string_view>

namespace mvlibrary {

// The two tables of the saved games; the seed database holds exactly these, with no rows.
inline constexpr std::string_view kSavedGamesSchema[] = {
    "CREATE TABLE IF NOT EXISTS savedgames (id INTEGER PRIMARY KEY, equipped_vehicle TEXT, equipped_weapon "
    "TEXT, "
    "equipped_sideweapon TEXT, unlocked_vehicles TEXT, unlocked_weapons TEXT, unlocked_sideweapons TEXT, "
    "notviewed_vehicles TEXT, notviewed_weapons TEXT, notviewed_sideweapons TEXT)",
    "CREATE TABLE IF NOT EXISTS currentsavedgame (id INTEGER PRIMARY KEY, saved_game_id INTEGER)",
};

}  // namespace mvlibrary
