#pragma once
// The engine's module loader: code and data modules register under dotted names
// ("mvlibrary.MVCredits", "assets.ContentShop.ContentShop-sheet") and are loaded once per engine.

#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Engine;

// Runs a module's load-time code and answers the module's value. Throwing means the load failed.
using ModuleLoader = std::function<mv::Value(Engine&)>;

// What a failed load raises: a missing module or an error in its load-time code.
class ModuleError : public mv::Error {
public:
    using mv::Error::Error;
};

// The modules built into the program. Filled by static registrations before main() runs and
// only read afterwards.
class ModuleRegistry {
public:
    static ModuleRegistry& builtin();
    void add(std::string name, ModuleLoader loader);
    const ModuleLoader* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, ModuleLoader, std::less<>> loaders_;
};

// Registers a built-in module at static initialisation:
//   static const platform::RegisterModule reg("mvlibrary.MVMath", [](platform::Engine& e) { ... });
struct RegisterModule {
    RegisterModule(const char* name, ModuleLoader loader);
};

// One engine's view of the modules: the built-in ones, those a test defines, and the loaded values.
class ModuleSystem {
public:
    explicit ModuleSystem(Engine& engine) : engine_(engine) {}

    // Loads a module once and answers the same value on every later call; a missing module or one
    // whose load-time code throws raises ModuleError with the loader's message. A failed load is
    // not remembered, so a later call tries again.
    mv::Value require(const std::string& name);
    bool exists(std::string_view name) const;
    bool isLoaded(std::string_view name) const { return loaded_.count(std::string(name)) > 0; }
    // A module of this engine only (tests, and modules built at run time); it hides a built-in one.
    void define(std::string name, ModuleLoader loader);
    // Forgets a loaded value so the next require runs the load-time code again.
    void unload(const std::string& name) { loaded_.erase(name); }
    // Forgets every loaded value (the engine does this first when it shuts down).
    void unloadAll() { loaded_.clear(); }
    // Off: only the modules defined on this engine exist (a test's own registry).
    void setBuiltinsVisible(bool visible) { builtinsVisible_ = visible; }

private:
    const ModuleLoader* find(std::string_view name) const;

    Engine& engine_;
    std::map<std::string, ModuleLoader, std::less<>> local_;
    std::unordered_map<std::string, mv::Value> loaded_;
    std::vector<std::string> loading_;
    bool builtinsVisible_ = true;
};

}  // namespace platform
