// zavru_assetgen: writes every generated asset of the game, the same bytes on every run.
//
//   zavru_assetgen [--out DIR] [--contact FILE] [--review DIR [--close TEXT]]
//
// DIR is the source tree (its default). Written into its resource folder, DIR/resources: the sprite
// sheets and their descriptions under assets/, the model table and collision shapes of the run, the
// background layers, the menu tile, the launch images, the bitmap font, the sounds and music, the hero
// skeleton. Into DIR itself: the C++ table of the sheet descriptions (game/app/assets/SheetData.cpp) and
// the contact sheet, docs/assets/contact-sheet.png unless --contact names another file. --review writes
// one contact sheet per sprite sheet into its own folder.

#include "tools/assetgen/BitmapFont.h"
#include "tools/assetgen/Effects.h"
#include "tools/assetgen/Images.h"
#include "tools/assetgen/Models.h"
#include "tools/assetgen/SeedDatabase.h"
#include "tools/assetgen/Sheets.h"
#include "tools/assetgen/Skeletons.h"
#include "tools/assetgen/Sounds.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace assetgen;
using Json = nlohmann::ordered_json;

namespace {

// Builds all assets in memory from the generator's model, sheet, image and sound functions and
// writes them through two small file helpers. main packs the sheets first, because the drawn
// image, the JSON description and the C++ table all read the frame positions of the packed sheet.
// The model table and the shape rows each have one builder that feeds both a JSON file and the
// generated C++ source, so the two forms hold the same values. Failures travel as exceptions up to
// main, which turns them into an exit code.
void writeFile(const fs::path& path, const std::string& bytes) {
    // An ofstream does not create missing folders, so the folder chain is made first; folders that
    // already exist are no error.
    fs::create_directories(path.parent_path());
    // Binary mode keeps newline bytes as they are on platforms that translate them in text mode;
    // sounds would be damaged by it and text files would differ between systems.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers both the open
    // and the write call.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writePng(const fs::path& path, const Canvas& c) {
    fs::create_directories(path.parent_path());
    c.writePng(path.string());
}

// The description as JSON, one frame a line so that a change reads well in a diff.
std::string describe(const Sheet& s) {
    // The text is put together by hand because the JSON library's indented dump would spread each
    // frame over several lines. Only the frame names go through the library, for their escaping.
    std::ostringstream o;
    o << "{\n  \"sheetContentWidth\": " << s.width << ",\n  \"sheetContentHeight\": " << s.height
      << ",\n  \"frames\": [\n";
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
        const Frame& f = s.frames[i];
        o << "    {\"x\": " << f.x << ", \"y\": " << f.y << ", \"width\": " << f.width
          << ", \"height\": " << f.height;
        // An untrimmed frame carries just its four rectangle keys; the source rectangle is added
        // only for a trimmed one.
        if (f.trimmed)
            o << ", \"sourceX\": " << f.sourceX << ", \"sourceY\": " << f.sourceY
              << ", \"sourceWidth\": " << f.sourceWidth << ", \"sourceHeight\": " << f.sourceHeight;
        // JSON allows no comma after the last element. The test adds 1 to i rather than
        // subtracting 1 from the size, which is unsigned and would wrap on an empty list.
        o << "}" << (i + 1 < s.frames.size() ? "," : "") << "\n";
    }
    // The index maps a name to its 1-based place in the list above, so the first frame gets 1 and
    // not 0.
    o << "  ],\n  \"frameIndex\": {\n";
    for (std::size_t i = 0; i < s.frames.size(); ++i)
        o << "    " << Json(s.frames[i].name).dump() << ": " << i + 1 << (i + 1 < s.frames.size() ? "," : "")
          << "\n";
    o << "  }\n}\n";
    return o.str();
}

// Which icon of the icons sheet stands for which item or model.
Json itemIcons() {
    // Keys keep the order in which they are first set, which keeps the written files stable.
    // Setting a key again replaces its value but not its place, so the steps below go from derived
    // entries to fixed ones.
    Json icons = Json::object();
    for (const VehicleModel& m : vehicleModels()) {
        // Enemy models get no icon entry.
        if (m.enemy) continue;
        icons[m.key] = m.line == 4 ? "flappy_1" : m.prefix.substr(7) + "_1";
    }
    const std::pair<const char*, const char*> weapons[] = {
        {"kVehicleRed", "a1_1"},        {"kVehicleYellow", "b1_1"},
        {"kVehicleGreen", "c1_1"},      {"kVehicleDark", "d1_1"},
        {"kVehicleFlappy", "flappy_1"}, {"kWeaponMachineGun", "icon_mg1"},
        {"kWeaponBeam", "icon_mg2"},    {"kWeaponMissile", "icon_missile"},
        {"kWeaponLaser", "icon_laser"}, {"kWeaponWave", "icon_wave"},
        {"kWeaponFlame", "icon_flame"}, {"kWeaponSuperMachineGun", "icon_supermg"},
    };
    // These come after the models, so a key present in both takes its icon from this list.
    for (const auto& [k, v] : weapons)
        icons[k] = v;
    // Icons are numbered by position from 1: the first drone gets icon_orbitoid1, the second
    // icon_orbitoid2. Reordering droneModels() therefore changes which icon a drone shows.
    int i = 1;
    for (const DroneModel& d : droneModels())
        icons[d.key] = "icon_orbitoid" + std::to_string(i++);
    icons["default"] = "a1_1";
    return icons;
}

// Collects the frame names, offsets, radii and icons of the models into one object with eight
// sections. sheetDataCpp looks the sections up by name in a const object, where the library
// requires the key to exist, so a section renamed here must be renamed there too.
Json modelTable() {
    Json vehicles = Json::object(), drones = Json::object(), bullets = Json::object();
    for (const VehicleModel& m : vehicleModels())
        vehicles[m.key] = frameNames(m.prefix, m.frames);
    for (const DroneModel& m : droneModels())
        drones[m.key] = frameNames(m.prefix, m.frames);
    for (const BulletModel& m : bulletModels())
        bullets[m.key] = m.frame;
    // Hundredths of a unit are finer than any pixel of the art.
    auto tidy = [](double v) { return std::round(v * 100) / 100 + 0.0; };
    // Both coordinates pass through tidy: 1.234 becomes 123.4, rounds to 123 and ends as 1.23. Its
    // added 0.0 turns a negative zero into plain zero, so -0.003 is written as 0.0 and not as
    // -0.0.
    auto point = [&tidy](Pt p) { return Json{{"x", tidy(p.x)}, {"y", tidy(p.y)}}; };
    Json weaponOffsets = Json::object(), centerOffsets = Json::object(), droneOffsets = Json::object(),
         radii = Json::object();
    for (const VehicleModel& m : vehicleModels()) {
        weaponOffsets[m.key] = point(vehicleWeaponOffset(m));
        centerOffsets[m.key] = point(vehicleCenterOffset(m));
    }
    for (const DroneModel& m : droneModels())
        droneOffsets[m.key] = point(droneWeaponOffset(m));
    for (const BulletModel& m : bulletModels())
        radii[m.key] = tidy(bulletHitboxRadius(m));
    // The library reads a brace list of pairs that start with a string as an object, not as an
    // array, and keeps the pairs in this order.
    return Json{{"vehicleImages", vehicles},
                {"sideVehicleImages", drones},
                {"bulletImages", bullets},
                {"itemIcons", itemIcons()},
                {"vehicleWeaponOffsets", weaponOffsets},
                {"vehicleCenterOffsets", centerOffsets},
                {"sideVehicleWeaponOffsets", droneOffsets},
                {"bulletHitboxRadii", radii}};
}

// Each category is a separate power of two, so adding different ones gives the same result as a
// bitwise or. Adding the same one twice would carry into the next bit and select another category.
constexpr int kMaskDespawner = 1, kMaskWall = 2, kMaskObstacle = 4, kMaskHero = 8, kMaskEnemy = 16,
              kMaskHeroBullet = 32, kMaskEnemyBullet = 64, kMaskPickup = 128;

// Formats a coordinate for both the JSON shapes and the C++ shapes, so the two hold the same text
// for the same point.
std::string number(double v) {
    // Shortest exact text for the halves and the two decimals the outlines use.
    char buf[32];
    // Four fixed decimals avoid exponents and hide tiny floating-point noise: 2.5 gives "2.5000".
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    // The decimal point stops the loop, so zeros of the whole part survive: "100.0000" shrinks to
    // "100." and then, below, to "100".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative such as -0.00001 prints as "-0.0000" and is cut down to "-0"; it is written
    // as zero.
    if (s == "-0") s = "0";
    return s;
}

// The collision data of one vehicle model. Each piece is one outline and becomes one fixture, and
// all pieces of a row share its category and mask.
struct ShapeRow {
    std::string key;
    // The category is a single kMask bit saying what the body is; the mask is the sum of the bits
    // it may meet.
    int category, mask;
    std::vector<std::vector<Pt>> pieces;
};

// Only vehicle models have rows; drones and bullets get none here. The row order fixes the
// numbering of the shape arrays in the generated source.
std::vector<ShapeRow> shapeRows() {
    std::vector<ShapeRow> rows;
    for (const VehicleModel& m : vehicleModels()) {
        const int category = m.enemy ? kMaskEnemy : kMaskHero;
        // An enemy's mask is 1 + 8 + 32 = 41 and a hero's is 2 + 4 + 16 + 64 + 128 = 214. Each
        // side lists the other's category, and neither lists its own, so the two tables must be
        // changed together.
        const int mask = m.enemy ? kMaskDespawner + kMaskHero + kMaskHeroBullet
                                 : kMaskWall + kMaskObstacle + kMaskEnemy + kMaskEnemyBullet + kMaskPickup;
        rows.push_back({m.key, category, mask, vehicleShape(m)});
    }
    return rows;
}

// Writes an object from model key to its list of fixtures. Density, friction and bounce are the
// same for all; only the filter bits and the outline vary. Keys are inserted without escaping, so
// a model key must hold no quote or backslash.
std::string shapesJson() {
    std::ostringstream o;
    o << "{\n";
    const auto rows = shapeRows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        o << "  \"" << rows[r].key << "\": [\n";
        for (std::size_t i = 0; i < rows[r].pieces.size(); ++i) {
            o << "    {\"pe_fixture_id\": \"\", \"density\": 1, \"friction\": 0, \"bounce\": 0, \"filter\": "
                 "{\"categoryBits\": "
              << rows[r].category << ", \"maskBits\": " << rows[r].mask
              << ", \"groupIndex\": 0}, \"shape\": [";
            const auto& piece = rows[r].pieces[i];
            // Points are flattened to x, y, x, y in outline order, so a piece of four corners
            // gives eight numbers.
            for (std::size_t k = 0; k < piece.size(); ++k)
                o << (k ? ", " : "") << number(piece[k].x) << ", " << number(piece[k].y);
            o << "]}" << (i + 1 < rows[r].pieces.size() ? "," : "") << "\n";
        }
        o << "  ]" << (r + 1 < rows.size() ? "," : "") << "\n";
    }
    o << "}\n";
    return o.str();
}

// Gives the text in double quotes with quotes and backslashes escaped, a form that serves as a C++
// string literal too. Text that is not valid UTF-8 makes dump throw.
std::string quoted(const std::string& s) {
    return Json(s).dump();
}

// The sheet descriptions, model table and shapes as constant C++ tables, registered as modules by
// game/app/assets/SheetInfo.cpp: no file is read when a description loads.
std::string sheetDataCpp(const std::vector<Sheet>& sheets) {
    std::ostringstream o;
    o << "// Written by the asset generator (tools/assetgen); change the generator, not this file.\n"
         "// clang-format off\n"
         "#include \"game/app/assets/SheetInfo.h\"\n\n"
         "#include <iterator>\n\n"
         "namespace game::assets {\n\nnamespace {\n\n";
    // The loop index becomes part of the array name, and the sheet table below refers to kFrames0,
    // kFrames1 and so on by the same index. A sheet needs at least one frame, as standard C++ has
    // no zero-length arrays.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        o << "constexpr FrameData kFrames" << i << "[] = {\n";
        // An untrimmed frame gets 0 for its source width and height, in place of the keys that the
        // JSON description leaves out.
        for (const Frame& f : sheets[i].frames)
            o << "    {" << quoted(f.name) << ", " << f.x << ", " << f.y << ", " << f.width << ", "
              << f.height << ", " << f.sourceX << ", " << f.sourceY << ", " << (f.trimmed ? f.sourceWidth : 0)
              << ", " << (f.trimmed ? f.sourceHeight : 0) << "},\n";
        o << "};\n\n";
    }
    o << "constexpr SheetData kSheets[] = {\n";
    for (std::size_t i = 0; i < sheets.size(); ++i)
        o << "    {" << quoted(sheets[i].module()) << ", " << quoted(sheets[i].imagePath()) << ", "
          << sheets[i].width << ", " << sheets[i].height << ", kFrames" << i << ", std::size(kFrames" << i
          << ")},\n";
    o << "};\n\n";

    const Json models = modelTable();
    // Works in two passes: first one array of names per key, then a table that points at these
    // arrays. Both passes count from 0 over the same object, whose order does not change, so the
    // third key has k<table>2 in both.
    auto lists = [&o](const char* table, const Json& entries) {
        int n = 0;
        for (const auto& [key, frames] : entries.items()) {
            o << "constexpr const char* k" << table << n++ << "[] = {";
            bool first = true;
            for (const auto& f : frames) {
                o << (first ? "" : ", ") << f.dump();
                first = false;
            }
            o << "};\n";
        }
        o << "constexpr NamedList k" << table << "[] = {\n";
        n = 0;
        for (const auto& [key, frames] : entries.items()) {
            o << "    {" << quoted(key) << ", k" << table << n << ", std::size(k" << table << n << ")},\n";
            ++n;
        }
        o << "};\n\n";
    };
    lists("VehicleImages", models["vehicleImages"]);
    lists("SideVehicleImages", models["sideVehicleImages"]);
    // The values are JSON strings, so their dump already carries the quotes the literal needs.
    auto pairs = [&o](const char* table, const Json& entries) {
        o << "constexpr NamedText k" << table << "[] = {\n";
        for (const auto& [key, value] : entries.items())
            o << "    {" << quoted(key) << ", " << value.dump() << "},\n";
        o << "};\n\n";
    };
    pairs("BulletImages", models["bulletImages"]);
    pairs("ItemIcons", models["itemIcons"]);
    // The numbers were rounded when the model table was built, so their dump is short.
    auto points = [&o](const char* table, const Json& entries) {
        o << "constexpr NamedPoint k" << table << "[] = {\n";
        for (const auto& [key, p] : entries.items())
            o << "    {" << quoted(key) << ", " << p["x"].dump() << ", " << p["y"].dump() << "},\n";
        o << "};\n\n";
    };
    points("VehicleWeaponOffsets", models["vehicleWeaponOffsets"]);
    points("VehicleCenterOffsets", models["vehicleCenterOffsets"]);
    points("SideVehicleWeaponOffsets", models["sideVehicleWeaponOffsets"]);
    o << "constexpr NamedNumber kBulletHitboxRadii[] = {\n";
    for (const auto& [key, r] : models["bulletHitboxRadii"].items())
        o << "    {" << quoted(key) << ", " << r.dump() << "},\n";
    o << "};\n\n";

    const auto rows = shapeRows();
    // One counter runs across all models, not one per model. If the first model has two pieces and
    // the second has one, they are kShape0, kShape1 and kShape2, and the first model's key stands
    // in two fixture rows.
    int n = 0;
    for (const ShapeRow& r : rows)
        for (const auto& piece : r.pieces) {
            o << "constexpr double kShape" << n++ << "[] = {";
            for (std::size_t k = 0; k < piece.size(); ++k)
                o << (k ? ", " : "") << number(piece[k].x) << ", " << number(piece[k].y);
            o << "};\n";
        }
    o << "constexpr FixtureData kFixtures[] = {\n";
    n = 0;
    for (const ShapeRow& r : rows)
        for (std::size_t i = 0; i < r.pieces.size(); ++i, ++n)
            o << "    {" << quoted(r.key) << ", " << r.category << ", " << r.mask << ", kShape" << n
              << ", std::size(kShape" << n << ")},\n";
    // The anonymous namespace closes before the two access functions, which other sources must be
    // able to link to. The tables are handed over by position, so their order has to follow the
    // members of ModelData. They have static storage, so a view of them stays valid for the whole
    // run.
    o << "};\n\n}  // namespace\n\n"
         "std::span<const SheetData> sheetData() { return kSheets; }\n"
         "ModelData modelData() {\n"
         "    return {kVehicleImages, kSideVehicleImages, kBulletImages, kItemIcons, kVehicleWeaponOffsets,\n"
         "            kVehicleCenterOffsets, kSideVehicleWeaponOffsets, kBulletHitboxRadii, kFixtures};\n"
         "}\n\n"
         "}  // namespace game::assets\n";
    return o.str();
}

}  // namespace

// Returns 0 when all is written, 1 after an exception and 2 for bad arguments, which are found
// before any file is touched.
int main(int argc, char** argv) {
    try {
        fs::path out = ZAVRU_SOURCE_DIR;
        fs::path contact, review;
        std::string close;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            // An option takes the next argument as its value and skips over it. An option that
            // comes last, with no value, matches no branch and ends in the usage text.
            if (a == "--out" && i + 1 < argc)
                out = argv[++i];
            else if (a == "--contact" && i + 1 < argc)
                contact = argv[++i];
            else if (a == "--review" && i + 1 < argc)
                review = argv[++i];
            else if (a == "--close" && i + 1 < argc)
                close = argv[++i];
            else {
                std::cerr
                    << "usage: zavru_assetgen [--out DIR] [--contact FILE] [--review DIR [--close TEXT]]\n";
                return 2;
            }
        }
        // Set after the loop, so the default follows --out wherever it stands on the command line.
        if (contact.empty()) contact = out / "docs/assets/contact-sheet.png";

        // The program's resource folder; the generated code and the contact sheet lie outside it.
        const fs::path res = out / "resources";
        std::vector<Sheet> sheets = menuSheets();
        sheets.push_back(gameSheet());
        sheets.push_back(heroSheet());
        for (Sheet& s : sheets) {
            // Changes the sheet in place, hence the non-const reference in the loop. It has to run
            // before render and describe, and the generated source and contact sheets further down
            // use the same packed sheets.
            pack(s);
            writePng(res / s.imagePath(), render(s));
            writeFile(res / (s.stem() + ".json"), describe(s));
        }
        writeFile(res / "assets/ScreenGame/ScreenGame-models.json", modelTable().dump(2) + "\n");
        writeFile(res / "assets/ScreenGame/Game-shapes.json", shapesJson());
        writeFile(out / "game/app/assets/SheetData.cpp", sheetDataCpp(sheets));
        for (const NamedImage& img : backgroundLayers())
            writePng(res / img.path, img.image);
        for (const NamedImage& img : {menuTile(), closeButton()})
            writePng(res / img.path, img.image);
        for (const NamedImage& img : launchImages())
            writePng(res / img.path, img.image);
        for (const NamedImage& img : barMasks())
            writePng(res / img.path, img.image);
        for (const NamedImage& img : particleImages())
            writePng(res / img.path, img.image);
        writeFile(res / "assets/Particles/fire.json", fireDefinition());
        writeFile(res / "assets/Skeletons/hero.json", heroSkeleton());
        for (const BitmapFontFile& f : bitmapFonts()) {
            writePng(res / f.imagePath, f.image);
            writeFile(res / f.descriptionPath, f.description);
        }
        for (const SoundFile& s : soundFiles()) {
            const auto bytes = encodeMp3(s.samples);
            // Built from a range and not from a C string, so zero bytes in the sound data are
            // kept.
            writeFile(res / s.path, std::string(bytes.begin(), bytes.end()));
        }
        writeSeedDatabase(res / "assets/Database/saves.sqlite");
        writePng(contact, contactSheet(sheets));
        if (!review.empty())  // one contact sheet per sheet, small enough to look at one by one
            for (const Sheet& s : sheets) {
                writePng(review / (s.name + ".png"), contactSheet({s}));
                Sheet near = s;  // the frames whose names hold the --close text, much enlarged
                // An empty --close text has to be tested on its own: find on an empty text matches
                // at 0, so each frame would stay. With the test all frames go and no close-up is
                // written.
                std::erase_if(near.frames, [&](const Frame& f) {
                    return close.empty() || f.name.find(close) == std::string::npos;
                });
                // Keeps the first thirty matches in sheet order.
                if (near.frames.size() > 30) near.frames.resize(30);
                if (!near.frames.empty()) writePng(review / (s.name + "-close.png"), contactSheet({near}, 5));
            }
    } catch (const std::exception& e) {
        // Files written before the failure stay on disk.
        std::cerr << "zavru_assetgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
