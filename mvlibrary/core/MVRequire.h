#pragma once
// The library's module loader. Every module load of the library and the game goes through
// mvlibrary::require, which adds to the engine's loader a memo of answers, the redirection of bare
// module names through the global record MVRequireConfig, and version suffixes ("Name-2") that
// look first among the library's older module versions. A module that is missing or whose
// load-time code fails is printed and answered as nothing (nil): optional records may be absent.

#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mvlibrary {

// A dotted module name taken apart: "a.b.Name-2" is prefix "a.b.", module "Name", version "2".
struct ModuleName {
    std::string prefix;   // the folder components, each followed by a point; empty for one component
    std::string module;   // the last component up to its first hyphen
    std::string version;  // everything after that hyphen; empty when there is none
};
ModuleName splitModuleName(std::string_view name);

class MVRequire final : public mv::Object {
public:
    static constexpr std::string_view kModuleName = "mvlibrary.MVRequire";
    static constexpr std::string_view kOldVersionsPrefix = "mvlibrary.old.";

    explicit MVRequire(platform::Engine& engine) : engine_(engine) {}
    std::string_view typeName() const override { return "MVRequire"; }

    // The program-wide loader: the memo, then require().
    mv::Value load(const std::string& name);
    // The attempts of the loader without the memo; nil when none succeeds.
    mv::Value require(const std::string& path);
    // The engine's own loader: raises platform::ModuleError for a missing or failing module.
    mv::Value oldRequire(const std::string& name) { return engine_.modules().require(name); }

    // The loader of an engine (loading this module through the engine's loader on first use).
    static std::shared_ptr<MVRequire> of(platform::Engine& engine);

private:
    // One attempt; prints the failure unless quiet. Nil on failure.
    mv::Value attempt(const std::string& name, bool quiet);

    // A memo value: identity kinds (tables, functions, objects) are held weakly, so the memo never
    // keeps a module alive that the engine has let go; other kinds are held as they are.
    struct Remembered {
        mv::Value plain;
        std::weak_ptr<mv::Table> table;
        std::weak_ptr<const mv::Function> function;
        std::weak_ptr<mv::Object> object;
        mv::Value get() const;
    };

    platform::Engine& engine_;
    std::unordered_map<std::string, Remembered> memo_;
};

// Loads a module by its full dotted name through the library's loader; nil when it cannot be loaded.
mv::Value require(platform::Engine& engine, const std::string& name);

// The module prefixes of the global configMV record ("mvlibrary." and "MVConfig." unless it says otherwise).
std::string libPath(platform::Engine& engine);
std::string libConfigPath(platform::Engine& engine);
// A library module by its name under libPath, and a component configuration record under libConfigPath.
mv::Value requireLibrary(platform::Engine& engine, std::string_view module);
mv::Value requireConfig(platform::Engine& engine, std::string_view record);

// The global record MV.old, where library modules keep what they replace (made when missing).
mv::TablePtr savedEngineFunctions(platform::Engine& engine);

// Splits `text` at every match of the text pattern `pattern` (see MVPattern.h): two separators in a
// row give an empty segment between them; a separator at the very start or end gives no empty segment.
// An empty text gives no segments. A separator must match at least one character: a pattern that only
// matches the empty text never splits.
std::vector<std::string> stringSplit(std::string_view text, std::string_view pattern);

}  // namespace mvlibrary
