/*
 * Registers loader functions for the sprite-sheet, model and collision-shape modules while the
 * program starts, and turns plain C++ data into the script tables those modules answer. A static
 * object does the registering, and no table is built until a loader or the physicsData function
 * runs. Functions placed in the records share their tables by capturing pointers, and pick their
 * arguments by type through one helper rather than by position.
 */
#include "game/app/assets/SheetInfo.h"

#include "platform/core/Modules.h"

#include <memory>

namespace game::assets {

namespace {

// The first argument of the given kind, skipping a leading self record.
const mv::Value& firstOf(mv::Args args, mv::Type type) {
    for (const mv::Value& a : args)
        if (a.type() == type) return a;
    // With no match the caller gets the shared nil value, so the result can be tested or converted
    // without a null check.
    return mv::kNil;
}

mv::TablePtr fixtureRecord(const FixtureData& f, double scale) {
    auto shape = mv::table();
    // count is the number of coordinates, not of points: a triangle has count 6. With scale 2, the
    // values 0, 0, 10, 5 become 0, 0, 20, 10.
    for (std::size_t i = 0; i < f.count; ++i)
        shape->append(f.shape[i] * scale);
    return mv::record(
        {{"pe_fixture_id", ""},
         {"density", 1},
         {"friction", 0},
         {"bounce", 0},
         {"filter",
          mv::record({{"categoryBits", f.categoryBits}, {"maskBits", f.maskBits}, {"groupIndex", 0}})},
         {"shape", shape}});
}

struct Registrations {
    Registrations() {
        for (const SheetData& s : sheetData()) {
            // s refers to an element of the sheet data, so this pointer outlives the loop. That
            // data must stay in place for as long as the loader can be called.
            const SheetData* sheet = &s;
            platform::RegisterModule(s.module,
                                     [sheet](platform::Engine&) { return mv::Value(makeSheetInfo(*sheet)); });
        }
        platform::RegisterModule("assets.ScreenGame.ScreenGame-models",
                                 [](platform::Engine&) { return mv::Value(makeModelTable(modelData())); });
        platform::RegisterModule("assets.ScreenGame.Game-shapes", [](platform::Engine&) {
            // Each call builds a fresh set of fixtures at its own scale; without a number argument
            // the scale is 1.
            return mv::Value(mv::record({{"physicsData", [](mv::Args args) {
                                              return makePhysicsData(
                                                  modelData(), firstOf(args, mv::Type::Number).numberOr(1));
                                          }}}));
        });
    }
};
// Constructing this object does the registering. It runs during static initialization, so
// sheetData() must not depend on objects in other source files that are initialized dynamically.
const Registrations kRegistrations;

}  // namespace

mv::TablePtr makeSheetInfo(const SheetData& s) {
    auto frames = mv::table();
    auto index = mv::table();
    int n = 0;
    for (const FrameData& f : s.frameList()) {
        auto r = mv::record({{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}});
        // Untrimmed frames get no source keys at all, rather than zeros.
        if (f.trimmed()) {
            r->set("sourceX", f.sourceX);
            r->set("sourceY", f.sourceY);
            r->set("sourceWidth", f.sourceWidth);
            r->set("sourceHeight", f.sourceHeight);
        }
        frames->append(r);
        // The counter rises once per appended frame, so the number matches the frame's place in
        // the list: the third frame gets 3. Skipping a frame in only one of the two tables would
        // break this.
        index->set(f.name, ++n);
    }
    auto sheet =
        mv::record({{"frames", frames}, {"sheetContentWidth", s.width}, {"sheetContentHeight", s.height}});
    // The functions hold the sheet and the index, never the record itself, so nothing forms a cycle.
    return mv::record({
        {"sheet", sheet},
        {"frameIndex", index},
        {"getSheet", [sheet](mv::Args) { return sheet; }},
        {"getFrameIndex",
         [index](mv::Args args) {
             const mv::Value& name = firstOf(args, mv::Type::String);
             return name.isNil() ? mv::Value() : index->get(name);
         }},
    });
}

mv::TablePtr makeModelTable(const ModelData& d) {
    auto lists = [](std::span<const NamedList> entries) {
        auto t = mv::table();
        for (const NamedList& e : entries) {
            auto l = mv::table();
            for (std::size_t i = 0; i < e.count; ++i)
                l->append(e.items[i]);
            t->set(e.key, l);
        }
        return t;
    };
    auto texts = [](std::span<const NamedText> entries) {
        auto t = mv::table();
        for (const NamedText& e : entries)
            t->set(e.key, e.text);
        return t;
    };
    auto points = [](std::span<const NamedPoint> entries) {
        auto t = mv::table();
        for (const NamedPoint& e : entries)
            t->set(e.key, mv::record({{"x", e.x}, {"y", e.y}}));
        return t;
    };
    auto numbers = [](std::span<const NamedNumber> entries) {
        auto t = mv::table();
        for (const NamedNumber& e : entries)
            t->set(e.key, e.value);
        return t;
    };
    return mv::record({{"vehicleImages", lists(d.vehicleImages)},
                       {"sideVehicleImages", lists(d.sideVehicleImages)},
                       {"bulletImages", texts(d.bulletImages)},
                       {"itemIcons", texts(d.itemIcons)},
                       {"vehicleWeaponOffsets", points(d.vehicleWeaponOffsets)},
                       {"vehicleCenterOffsets", points(d.vehicleCenterOffsets)},
                       {"sideVehicleWeaponOffsets", points(d.sideVehicleWeaponOffsets)},
                       {"bulletHitboxRadii", numbers(d.bulletHitboxRadii)}});
}

// The returned functions capture only data, never d, because d may be a temporary that is gone
// when they are called.
mv::TablePtr makePhysicsData(const ModelData& d, double scale) {
    auto data = mv::table();
    for (const FixtureData& f : d.fixtures) {
        // Fixtures are grouped by looking the model up each time, so those of one model need not
        // be adjacent; they keep their relative order.
        mv::TablePtr list = data->table(f.model);
        if (!list) {
            list = mv::table();
            data->set(f.model, list);
        }
        list->append(fixtureRecord(f, scale));
    }
    return mv::record({
        {"data", data},
        // The fixtures as one list (our functions answer one value).
        {"get",
         [data](mv::Args args) -> mv::Value {
             const mv::Value& name = firstOf(args, mv::Type::String);
             return name.isNil() ? mv::Value() : data->get(name);
         }},
        {"getFixtureId",
         [data](mv::Args args) -> mv::Value {
             const mv::TablePtr list = data->table(firstOf(args, mv::Type::String));
             std::int64_t i = 0;
             // A missing list or a number that does not convert to an integer answers nil, and i
             // is used only after a successful conversion.
             if (!list || !firstOf(args, mv::Type::Number).integer(i)) return {};
             const mv::TablePtr fixture = list->table(i);
             return fixture ? fixture->get("pe_fixture_id") : mv::Value();
         }},
    });
}

}  // namespace game::assets
