/*
 * Builds the two white particle textures and the fire emitter's JSON text in memory. Each image is
 * returned with its resource path, and nothing here touches the disk.
 */
#include "tools/assetgen/Effects.h"

#include <nlohmann/json.hpp>

namespace assetgen {

std::vector<NamedImage> particleImages() {
    std::vector<NamedImage> out;
    Canvas fire(32, 32);
    fire.glow(16, 16, 15, Color{255, 255, 255, 255}, 1.0);
    out.push_back({"assets/Particles/fire.png", std::move(fire)});
    Canvas smoke(32, 32);
    smoke.glow(16, 16, 15, Color{255, 255, 255, 255}, 0.6);
    // A weaker glow up and left of the centre makes the puff lopsided; with radius 8 it spans 4 to
    // 20 across and 5 to 21 down.
    smoke.glow(12, 13, 8, Color{255, 255, 255, 255}, 0.3);
    out.push_back({"assets/Particles/smoke.png", std::move(smoke)});
    return out;
}

std::string fireDefinition() {
    using Json = nlohmann::ordered_json;
    // Inner pairs that start with a string make an object: varied(0, 3) gives value 0 and variance
    // 3.
    auto varied = [](double v, double var) { return Json{{"value", v}, {"variance", var}}; };
    const Json d = {
        {"configName", "fire.json"},
        {"textureFileName", "fire.png"},
        {"maxParticles", 60},
        {"duration", -1},
        {"spreadX", varied(0, 12)},
        {"spreadY", varied(0, 3)},
        {"angle", varied(-90, 12)},
        {"speed", varied(70, 20)},
        {"lifespan", varied(0.9, 0.3)},
        {"gravityX", 0},
        {"gravityY", -20},
        {"startSize", varied(26, 6)},
        {"finishSize", varied(6, 3)},
        {"startSpin", varied(0, 0)},
        {"finishSpin", varied(90, 45)},
        {"startColor", {{"r", 1}, {"g", 0.75}, {"b", 0.25}, {"a", 0.9}}},
        {"finishColor", {{"r", 0.9}, {"g", 0.2}, {"b", 0.05}, {"a", 0}}},
        {"blend", "additive"},
    };
    return d.dump(2) + "\n";
}

}  // namespace assetgen
