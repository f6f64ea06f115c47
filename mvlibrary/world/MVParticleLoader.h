#pragma once
// The particle emitter loader: makes a platform particle emitter from an emitter definition kept as a
// JSON file, with the file names inside the definition (`configName`, `textureFileName`) prefixed by
// the particle assets folder.
//
// Options of `newEmitter`: `filePath` (required, relative to `baseDir`), `baseDir` (the resource
// folder), `assetsPath` ("assets/Particles/"), `textureFileName` (replaces the definition's). A
// definition that cannot be read or is no JSON object answers null (the file store reports it);
// so does a texture that cannot be read. The module is also the global function `newEmitter`.

#include "platform/core/Value.h"
#include "platform/display/ParticleEmitter.h"

#include <memory>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

struct MVParticleLoader {
    static constexpr std::string_view kDefaultAssetsPath = "assets/Particles/";
    static std::shared_ptr<platform::ParticleEmitter> newEmitter(platform::Engine& engine,
                                                                 const mv::TablePtr& options);
};

}  // namespace mvlibrary
