/*
 * Builds the record of display texts for credits, items, models and upgrades. Texts for items and
 * models are kept as lists of lines, even when there is only one, so a screen can treat them
 * alike; credit names are plain texts. Keys are either written out or, for the sixteen models of
 * the four chopper lines, put together from line letter and level. Everything is built afresh when
 * the module is loaded, with nothing read from the engine.
 */
#include "game/data/ConfigTexts.h"

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace game {

namespace {

using Lines = std::initializer_list<mv::Value>;

// Appends in the given order, which is the order in which the lines are read from top to bottom.
mv::TablePtr linesOf(Lines lines) {
    auto list = mv::table();
    for (const mv::Value& line : lines)
        list->append(line);
    return list;
}

void setLines(const mv::TablePtr& t, const char* key, Lines lines) {
    t->set(key, linesOf(lines));
}

// Holds vehicles and their models side by side: kVehicleRed is the chopper as an item, kPlayerA1
// to kPlayerA4 its models. A name change to BirdyCopter has to be made twice, under kVehicleFlappy
// and kPlayerSpecial.
mv::TablePtr itemNames() {
    auto t = mv::table();
    const std::pair<const char*, const char*> names[] = {
        {"kPlayerA1", "Red Stormer"},
        {"kPlayerA2", "Red Cyclone"},
        {"kPlayerA3", "Red Meteor"},
        {"kPlayerA4", "Armageddon"},
        {"kVehicleRed", "Red Chopper"},
        {"kPlayerB1", "Golden Hawk"},
        {"kPlayerB2", "Golden Falcon"},
        {"kPlayerB3", "Golden Eagle"},
        {"kPlayerB4", "Thunderbird"},
        {"kVehicleYellow", "Yellow Chopper"},
        {"kPlayerC1", "STL-1 Cobra"},
        {"kPlayerC2", "Jungle Raider"},
        {"kPlayerC3", "Steel Rhino"},
        {"kPlayerC4", "Basilisk"},
        {"kVehicleGreen", "Green Chopper"},
        {"kPlayerD1", "Panther"},
        {"kPlayerD2", "Leviathan"},
        {"kPlayerD3", "Mastodon"},
        {"kPlayerD4", "Behemoth"},
        {"kVehicleDark", "Dark Chopper"},
        {"kVehicleFlappy", "BirdyCopter"},
        {"kPlayerSpecial", "BirdyCopter"},
        {"kWeaponMachineGun", "Machine Gun"},
        {"kWeaponBeam", "Shotgun"},
        {"kWeaponMissile", "Rocket Launcher"},
        {"kWeaponLaser", "Piercing Laser"},
        {"kWeaponWave", "Wave Beam"},
        {"kWeaponFlame", "Flamethrower"},
        {"kWeaponSuperMachineGun", "Annihilator MG"},
        {"kSideWeaponOrbitoid", "Single Orbit"},
        {"kSideWeaponTwinHovers", "Twin Hovers"},
        {"kSideWeaponTwinOrbits", "Autolasers"},
        {"kSideWeaponPlanetary", "Planetary"},
        {"kSideWeaponChargeShot", "Charge Bot"},
        {"kSideWeaponHoverArray", "Quadruple"},
        {"kSideWeaponAlien", "Obliterators"},
        {"default", " "},
    };
    // Each name becomes a list with a single entry, spaces included: "Red Stormer" is one line,
    // not two.
    for (const auto& [key, name] : names)
        setLines(t, key, {name});
    return t;
}

mv::TablePtr itemDescriptions() {
    auto t = mv::table();
    // The four models of a chopper line share their line's text.
    // (A list of initialiser lists would not keep its inner arrays alive.)
    const std::pair<char, std::vector<std::string>> lines[] = {
        {'A', {"A chopper that is", "good at", "everything."}},
        {'B', {"Its magnet pulls", "in coins from", "far around."}},
        {'C', {"Heavy armour that", "endures one", "collision."}},
        {'D', {"The ultimate", "chopper."}},
    };
    // For 'A' this fills kPlayerA1 to kPlayerA4 from one table. Treat that table as read-only,
    // since it stands for all four models.
    for (const auto& [line, text] : lines) {
        auto shared = mv::table();
        for (const std::string& l : text)
            shared->append(l);
        for (int level = 1; level <= 4; ++level)
            t->set(std::string("kPlayer") + line + std::to_string(level), shared);
    }
    setLines(t, "kPlayerSpecial", {"Flaps like a bird.", "Nobody knows", "why."});
    setLines(t, "kWeaponMachineGun", {"Twin streams of", "steady bullets."});
    setLines(t, "kWeaponBeam", {"A tight burst", "that spreads", "as it flies."});
    setLines(t, "kWeaponMissile", {"Slow rockets that", "blast on impact."});
    setLines(t, "kWeaponLaser", {"A bolt that", "pierces through", "every enemy."});
    setLines(t, "kWeaponWave", {"Seven shots fan", "out in a wave."});
    setLines(t, "kWeaponFlame", {"Short bursts of", "searing flame."});
    setLines(t, "kWeaponSuperMachineGun", {"A wild storm of", "fast bullets."});
    setLines(t, "kSideWeaponOrbitoid", {"A drone circles", "you and fires."});
    setLines(t, "kSideWeaponTwinHovers", {"Two drones sweep", "a spread of shots."});
    setLines(t, "kSideWeaponTwinOrbits", {"Two drones orbit", "and fire lasers."});
    setLines(t, "kSideWeaponPlanetary", {"Three drones on", "wide orbits fire", "at will."});
    setLines(t, "kSideWeaponChargeShot", {"A bot charges", "a slow, heavy", "shot."});
    setLines(t, "kSideWeaponHoverArray", {"Four drones", "add their fire."});
    setLines(t, "kSideWeaponAlien", {"Alien saucers", "fire a spread", "of three."});
    // A single blank line rather than an empty list, so an unknown key still yields one line to
    // show.
    setLines(t, "default", {" "});
    return t;
}

// The key names the model that was reached, and "%s" takes the one before it. For kPlayerB2 the
// popup reads "Your Golden Hawk", "has become a", followed by the new name Golden Falcon.
mv::TablePtr upgradeDescriptions() {
    auto t = mv::table();
    for (const char line : {'A', 'B', 'C', 'D'})
        for (int level = 1; level <= 4; ++level) {
            // The std::string has to come first so that the letter is appended as a character; 'A'
            // and 2 give "kPlayerA2".
            const std::string key = std::string("kPlayer") + line + std::to_string(level);
            // Level 1 is where a line begins, so no earlier model can be named and the entry is
            // blank. The test for kPlayerA4 stands before the general case, which would otherwise
            // give it the wrong article.
            if (level == 1)
                setLines(t, key.c_str(), {" "});
            else if (key == "kPlayerA4")  // "an Armageddon"
                setLines(t, key.c_str(), {"Your %s", "has become an"});
            else
                setLines(t, key.c_str(), {"Your %s", "has become a"});
        }
    return t;
}

}  // namespace

// The special model has names and a description but no upgrade text, as it has no levels.
mv::TablePtr makeConfigTexts() {
    return mv::record({
        {"creditNames", mv::record({{"kCreditSoftCurrency", "coins"}, {"kCreditHardCurrency", "gems"}})},
        {"itemNames", itemNames()},
        {"itemDescriptions", itemDescriptions()},
        {"upgradeDescriptions", upgradeDescriptions()},
    });
}

namespace {

// The engine is ignored because the texts depend on nothing else, so this module can be loaded at
// any time.
const platform::RegisterModule registration(kConfigTextsModule.data(),
                                            [](platform::Engine&) { return mv::Value(makeConfigTexts()); });

}  // namespace

}  // namespace game
