/*
 * Checks two loaders against files written to a temporary resource folder: one turns a particle
 * definition into an emitter, the other reads a level and joins its items by their links. The
 * particle tests compare the emitter's texture and settings with what the definition and the
 * options ask for. The level tests read the lists that linking leaves on the items. The loaders
 * fail differently: an unusable particle definition gives null, while a level that can't be found
 * throws.
 */
#include "mvlibrary/world/MVParticleLoader.h"

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/world/MVDameReader.h"
#include "platform/DisplayFixtures.h"
#include "platform/display/DisplayFactory.h"

#include <gtest/gtest.h>

using mvlibrary::MVDameReader;
using mvlibrary::MVParticleLoader;

namespace {

class ParticleLoader : public ::testing::Test {
protected:
    // The pictures have to exist beside the definition, which names its texture without a folder.
    // The definition also holds a key called "unknown", which must not keep the emitter from being
    // made.
    ParticleLoader() {
        std::filesystem::create_directories(std::filesystem::path(rig.resources.path()) / "assets/Particles");
        for (const char* f : {"fire.png", "smoke.png"})
            fixtures::writePng(std::filesystem::path(rig.resources.path()) / "assets/Particles" / f, 4, 4,
                               [](int, int) { return fixtures::kWhite; });
        rig.put(
            rig.resources.path() + "/assets/Particles/fire.json",
            R"({"configName": "fire.json", "textureFileName": "fire.png", "maxParticles": 7, "unknown": 1})");
    }
    // Loads by the full path, so a comparison with an emitter's texture checks for the same shared
    // object and not just for equal pixels.
    std::shared_ptr<platform::Texture> texture(const std::string& path) {
        return rig.engine.textures().load(rig.engine.resourcePath(path));
    }
    testing_support::StoreRig rig;
};

TEST_F(ParticleLoader, TheDefinitionsFileNamesAreResolvedInTheAssetsFolder) {
    auto fire =
        MVParticleLoader::newEmitter(rig.engine, mv::record({{"filePath", "assets/Particles/fire.json"}}));
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->texture(), texture("assets/Particles/fire.png"));
    EXPECT_EQ(fire->settings().maxParticles, 7u) << "the other keys reach the emitter as the file holds them";
    // A textureFileName in the options wins over the one in the file and is resolved in the same
    // folder: the definition says fire.png, yet the emitter gets smoke.png.
    auto smoke = MVParticleLoader::newEmitter(
        rig.engine,
        mv::record({{"filePath", "assets/Particles/fire.json"}, {"textureFileName", "smoke.png"}}));
    ASSERT_TRUE(smoke);
    EXPECT_EQ(smoke->texture(), texture("assets/Particles/smoke.png"));
}

TEST_F(ParticleLoader, AnUnreadableDefinitionGivesNoEmitter) {
    rig.put(rig.resources.path() + "/broken.json", "{not json");
    EXPECT_EQ(MVParticleLoader::newEmitter(rig.engine, mv::record({{"filePath", "broken.json"}})), nullptr);
    EXPECT_EQ(MVParticleLoader::newEmitter(rig.engine, mv::record({{"filePath", "absent.json"}})), nullptr);
    (void)rig.engine.modules().require("mvlibrary.MVParticleLoader");
    // Requiring the module is what puts newEmitter among the globals, where scripts can call it
    // with the same record of options.
    const mv::Value global = rig.engine.globals().get("newEmitter");
    ASSERT_TRUE(global.isFunction());
    const mv::Value args[] = {mv::Value(mv::record({{"filePath", "assets/Particles/fire.json"}}))};
    EXPECT_TRUE(global.call(mv::Args(args, 1)).isObject());
}

// The ids of the items a weak link list holds, in order.
std::vector<std::string> ids(const mv::TablePtr& item, const char* key) {
    std::vector<std::string> out;
    // The list holds its items weakly, so the caller must keep the level alive while the ids are
    // read.
    auto l = item->get(key).as<mvlibrary::table::WeakMap>();
    // An item without such a list gives no ids, so a missing link fails as a plain difference
    // between lists.
    if (!l) return out;
    // The keys run from 1 to the size, as in a script's list.
    for (std::size_t i = 1; i <= l->size(); ++i)
        out.push_back(l->get(static_cast<double>(i)).table()->string("linkId"));
    return out;
}

TEST_F(ParticleLoader, LevelLinksConnectTheirItemsInOrderAndASecondReadDoesNotDoubleThem) {
    std::filesystem::create_directories(std::filesystem::path(rig.resources.path()) / "levels");
    // Covers the uneven cases together: A and B point at each other, Z names no item, one item has
    // no linkId and the last layer has no items. A's list ends up as B and C, so the link to Z is
    // left out.
    rig.put(rig.resources.path() + "/levels/forest.json", R"({
        "layers": [{"items": [{"linkId": "A"}, {"linkId": "B"}]}, {"items": [{"linkId": "C"}, {"name": "plain"}]}, {}],
        "links": [{"from": "A", "to": "B"}, {"from": "A", "to": "C"}, {"from": "B", "to": "A"}, {"from": "A", "to": "Z"}]
    })");
    for (int read = 0; read < 2; ++read) {
        // The dots of the name stand for folders: levels.forest is read from levels/forest.json.
        const auto level = MVDameReader::readFile(rig.engine, "levels.forest");
        const auto first = level->table("layers")->table(1)->table("items");
        const auto a = first->table(1), b = first->table(2);
        const auto c = level->table("layers")->table(2)->table("items")->table(1);
        EXPECT_EQ(ids(a, "linksTo"), (std::vector<std::string>{"B", "C"}));
        EXPECT_EQ(ids(b, "linksFrom"), (std::vector<std::string>{"A"}));
        EXPECT_EQ(ids(b, "linksTo"), (std::vector<std::string>{"A"})) << "back and forth: both lists";
        EXPECT_EQ(ids(a, "linksFrom"), (std::vector<std::string>{"B"}));
        EXPECT_EQ(ids(c, "linksFrom"), (std::vector<std::string>{"A"}));
        EXPECT_FALSE(level->table("layers")->table(2)->table("items")->table(2)->has("linksTo"));
    }
}

TEST_F(ParticleLoader, ARegisteredLevelModuleWithoutLinksGetsNoLists) {
    auto level = mv::record(
        {{"layers", mv::list({mv::record({{"items", mv::list({mv::record({{"linkId", 1}})})}})})}});
    rig.engine.modules().define("levels.meadow", [level](platform::Engine&) { return mv::Value(level); });
    // Compares the pointers: a registered module's own table comes back, not a copy, so any links
    // would be written into that table.
    EXPECT_EQ(MVDameReader::readFile(rig.engine, "levels.meadow"), level);
    EXPECT_FALSE(level->table("layers")->table(1)->table("items")->table(1)->has("linksTo"));
    // Neither a module nor a file has this name, and the reader throws instead of returning null.
    EXPECT_THROW((void)MVDameReader::readFile(rig.engine, "levels.nowhere"), mv::Error);
}

}  // namespace
