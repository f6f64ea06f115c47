/*
 * Draws the hero's body parts and writes the skeleton JSON that joins them into a walking,
 * blinking figure. Frame sizes and attachment sizes are both looked up in kParts by name, so
 * resizing a part there changes sheet and skeleton together, while the drawing coordinates have to
 * be adapted by hand. Positions are in sheet units with negative y pointing up and are multiplied
 * by kSkeletonAuthoredScale on their way into the JSON; angles and times go in unchanged. The two
 * public functions share no mutable state, so either can be called first.
 */
#include "tools/assetgen/Skeletons.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace assetgen {

namespace {

using Json = nlohmann::ordered_json;

// One picture of the rig: its frame size in sheet units and where its centre sits on its bone.
struct Part {
    const char* name;
    int width, height;
    // Limbs hang from their joint: the leg is 16 high with its centre at y 8, so it spans 0 to 16
    // below its bone.
    double x, y;
};

constexpr Part kParts[] = {
    {"head", 16, 16, 0, -8},  {"eyes", 8, 4, 3, -9}, {"eyes_closed", 8, 4, 3, -8},
    {"body", 14, 20, 0, -10}, {"arm", 6, 14, 0, 6},  {"leg", 6, 16, 0, 8},
};

// Compares the text, not the pointers; a misspelt name throws instead of yielding an empty part.
// The reference points into the static table and stays valid.
const Part& part(const char* name) {
    for (const Part& p : kParts)
        if (std::string(p.name) == name) return p;
    throw std::logic_error(std::string("no part ") + name);
}

constexpr Color kShirt{60, 120, 220}, kShirtDark{36, 80, 160}, kTrousers{50, 56, 90}, kHair{110, 70, 40};

void drawHead(Canvas& c) {
    c.circle(8, 8.5, 6.5, pal::skin);
    c.rect(2, 2, 12, 4, kHair);
    c.rect(2, 2, 3, 8, kHair);
    c.rect(13, 9, 1, 2, shade(pal::skin, 0.85));  // the nose, facing right
}

void drawEyes(Canvas& c, bool open) {
    for (int x : {1, 5}) {
        if (open) {
            c.rect(x, 0, 2, 3, pal::white);
            c.pixel(x + 1, 1, pal::black);
        } else {
            // The closed picture's centre sits one unit lower (-8, not -9), which puts this line
            // at y -8 from the head bone, directly under the open eye's white.
            c.rect(x, 2, 2, 1, pal::black);
        }
    }
}

void drawBody(Canvas& c) {
    c.roundRect(1, 1, 12, 18, 3, kShirt);
    c.rect(1, 15, 12, 2, pal::brown);
    c.rect(6, 3, 2, 11, kShirtDark);
}

void drawArm(Canvas& c) {
    c.roundRect(1, 1, 4, 8, 2, kShirtDark);
    // Starts on row 8, the sleeve's last row, so no gap shows at the wrist.
    c.roundRect(1, 8, 4, 5, 2, pal::skin);
}

void drawLeg(Canvas& c) {
    c.rect(1, 1, 4, 11, kTrousers);
    c.roundRect(1, 11, 5, 4, 1, pal::darkGrey);
}

Json length(double units) {
    return units * kSkeletonAuthoredScale;
}

// A null parent marks the root: x and y are then ignored and left out of the JSON.
Json bone(const char* name, const char* parent, double x, double y) {
    Json b = {{"name", name}};
    if (parent) {
        b["parent"] = parent;
        b["x"] = length(x);
        b["y"] = length(y);
    }
    return b;
}

Json attachment(const char* partName) {
    const Part& p = part(partName);
    return {{"x", length(p.x)}, {"y", length(p.y)}, {"width", length(p.width)}, {"height", length(p.height)}};
}

// Keys at the start, middle and end; the first and last values are equal, so the loop closes
// without a jump.
Json swing(double from, double to, double period) {
    return Json::array({Json::array({0, from}), Json::array({period / 2, to}), Json::array({period, from})});
}

}  // namespace

// Height 0 leaves the sheet's height to pack(), which also has to give the frames their places.
Sheet heroSheet() {
    Sheet s{"Skeletons", "Hero", 64, 0, {}};
    s.frames.push_back(frame("head", part("head").width, part("head").height, drawHead));
    // The eyes lie on the face: no outline of their own.
    s.frames.push_back(
        soft(frame("eyes", part("eyes").width, part("eyes").height, [](Canvas& c) { drawEyes(c, true); })));
    s.frames.push_back(soft(frame("eyes_closed", part("eyes_closed").width, part("eyes_closed").height,
                                  [](Canvas& c) { drawEyes(c, false); })));
    s.frames.push_back(frame("body", part("body").width, part("body").height, drawBody));
    s.frames.push_back(frame("arm", part("arm").width, part("arm").height, drawArm));
    s.frames.push_back(frame("leg", part("leg").width, part("leg").height, drawLeg));
    return s;
}

std::string heroSkeleton() {
    // Offsets are relative to the parent, and parents are listed before their children. The head
    // bone ends up at -16 + 0 - 19 = -35 units, written as steps of -64, 0 and -76.
    const Json bones = Json::array({
        bone("root", nullptr, 0, 0),
        bone("hip", "root", 0, -16),
        bone("legBack", "hip", -2, -1),
        bone("legFront", "hip", 2, -1),
        bone("torso", "hip", 0, 0),
        bone("armBack", "torso", -4, -17),
        bone("armFront", "torso", 4, -17),
        bone("head", "torso", 0, -19),
    });
    // Back to front.
    const std::pair<const char*, const char*> slots[] = {
        {"armBack", "arm"}, {"legBack", "leg"}, {"body", "body"},    {"legFront", "leg"},
        {"head", "head"},   {"eyes", "eyes"},   {"armFront", "arm"},
    };
    Json slotList = Json::array(), skin = Json::object();
    for (const auto& [slot, picture] : slots) {
        // Only these two slots are named differently from the bone that carries them.
        const std::string boneName = std::string(slot) == "body"   ? "torso"
                                     : std::string(slot) == "eyes" ? "head"
                                                                   : slot;
        const std::string name = std::string("hero/") + picture;
        slotList.push_back({{"name", slot}, {"bone", boneName}, {"attachment", name}});
        // Entries are kept per slot, so the shared arm and leg pictures appear once for the back
        // limb and once for the front.
        skin[slot][name] = attachment(picture);
    }
    // No slot starts with this picture, but blink switches to it by this exact name, so the skin
    // must hold it under "eyes".
    skin["eyes"]["hero/eyes_closed"] = attachment("eyes_closed");

    constexpr double kStride = 0.8;
    // Legs swing in opposition, and each arm opposes the leg on its side. The hip is 1.5 units up
    // at 0.2 and 0.6 s, as the legs pass each other, and back down at the "step" events.
    const Json walk = {
        {"bones",
         {{"legBack", {{"rotate", swing(28, -28, kStride)}}},
          {"legFront", {{"rotate", swing(-28, 28, kStride)}}},
          {"armBack", {{"rotate", swing(-24, 24, kStride)}}},
          {"armFront", {{"rotate", swing(24, -24, kStride)}}},
          {"hip",
           {{"translate", Json::array({Json::array({0, 0, 0}), Json::array({0.2, 0, length(-1.5)}),
                                       Json::array({0.4, 0, 0}), Json::array({0.6, 0, length(-1.5)}),
                                       Json::array({kStride, 0, 0})})}}},
          {"head",
           {{"rotate",
             Json::array({Json::array({0, -3}), Json::array({0.4, 3}), Json::array({kStride, -3})})}}}}},
        {"events", Json::array({{{"time", 0.4}, {"name", "step"}, {"int", 1}},
                                {{"time", kStride}, {"name", "step"}, {"int", 2}}})},
    };
    const Json blink = {
        {"attachments",
         {{"eyes", Json::array({Json::array({0, "hero/eyes"}), Json::array({1.85, "hero/eyes_closed"}),
                                Json::array({2.0, "hero/eyes"})})}}},
    };
    const Json skeleton = {
        {"bones", bones},
        {"slots", slotList},
        {"skins", {{"default", skin}}},
        {"events", {{"step", {{"int", 0}, {"float", 0}, {"string", ""}}}}},
        {"animations", {{"walk", walk}, {"blink", blink}}},
    };
    return skeleton.dump(2) + "\n";
}

}  // namespace assetgen
