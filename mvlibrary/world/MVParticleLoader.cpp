/*
 * Reads an emitter definition through the file store, completes the file names inside it and hands
 * it to the platform, which builds the emitter. The same function is registered as a module and as
 * a global, so scripts and C++ callers share one path.
 */
#include "mvlibrary/world/MVParticleLoader.h"

#include "mvlibrary/core/MVTable.h"
#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"

namespace mvlibrary {

std::shared_ptr<platform::ParticleEmitter> MVParticleLoader::newEmitter(platform::Engine& engine,
                                                                        const mv::TablePtr& options) {
    const mv::TablePtr o = options ? options : mv::table();
    // Missing keys are filled in on the caller's own table when one is given, so after the call
    // that table also carries `assetsPath` and `baseDir`.
    table::insertDefaultKeys(
        o, mv::record({{"assetsPath", std::string(kDefaultAssetsPath)},
                       {"baseDir", static_cast<double>(static_cast<int>(platform::Folder::Resource))}}));
    const std::string filePath = o->string("filePath");
    mv::check(!filePath.empty(), "ERROR : MVParticleLoader : newEmitter - filePath expected");
    const auto dir = static_cast<platform::Folder>(static_cast<int>(o->number("baseDir")));
    const mv::TablePtr definition = MVTableToFile::of(engine)->readRecord(filePath, dir).tableOr(nullptr);
    if (!definition) return nullptr;
    const std::string assets = o->string("assetsPath");
    if (definition->get("configName").isString())
        definition->set("configName", assets + definition->string("configName"));
    // The texture given in the options wins over the one in the definition. Either way the folder
    // is put in front, so "fire.png" becomes "assets/Particles/fire.png" by default and must be
    // given without its folder.
    const std::string texture = o->get("textureFileName").isString() ? o->string("textureFileName")
                                                                     : definition->string("textureFileName");
    definition->set("textureFileName", assets + texture);
    return platform::newEmitter(engine, *definition);
}

namespace {
const platform::RegisterModule registration("mvlibrary.MVParticleLoader", [](platform::Engine& engine) {
    platform::Engine* e = &engine;
    auto make = mv::Value([e](mv::Args a) -> mv::Value {
        auto emitter = MVParticleLoader::newEmitter(*e, mv::arg(a, 0).tableOr(nullptr));
        return emitter ? mv::Value(emitter) : mv::Value();
    });
    engine.globals().set("newEmitter", make);
    return mv::Value(mv::record({{"newEmitter", make}}));
});
}  // namespace

}  // namespace mvlibrary
