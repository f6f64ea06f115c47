#pragma once
// The library's start-up: installs the module loader first, then loads the library's modules in the
// order their load-time dependencies need, setting the program-wide globals as it goes. A module that
// cannot be loaded is printed by the loader and its global stays empty; the start-up goes on.

#include "platform/app/Engine.h"
#include "platform/core/Value.h"

#include <functional>

namespace mvlibrary {

// Operations the start-up calls on modules it has just loaded. Each is wired by the owner of its
// module; an unset one is skipped, and none is called when its module answered nothing.
struct LibraryCalls {
    std::function<void(const mv::Value& mvVersion)> initDataVersion;   // MVVersion.init()
    std::function<void(const mv::Value& mvRegister)> registerInstall;  // MVRegister.register()
    // Before the shop starts the store: the product catalogue, for the store to hold its products.
    std::function<void(const mv::Value& productsConfig)> storeProducts;
};

void startLibrary(platform::Engine& engine, const LibraryCalls& calls = {});

// Loads the library module `module` and sets it as the global `global` (nil: the global is removed).
mv::Value loadLibraryGlobal(platform::Engine& engine, std::string_view global, std::string_view module);

}  // namespace mvlibrary
