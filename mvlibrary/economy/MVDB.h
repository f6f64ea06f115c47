#pragma once
// The library's database module: the object persistence of the program with its two column types,
// "serializable" (a table kept as JSON text) and "bool" (a truth value kept as "true" or "false",
// read in any letter case), and the place of the library's default database "data.db" in the
// documents folder. It opens no connection of its own.

#include "mvlibrary/economy/MVPersistence.h"
#include "platform/core/Value.h"
#include "platform/io/Files.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Engine;
}

namespace mvlibrary {

class MVDB final : public mv::Object {
public:
    static constexpr std::string_view fileName = "data.db";

    MVDB(platform::Engine& engine, Persistence::Report report);
    std::string_view typeName() const override { return "MVDB"; }

    static std::shared_ptr<MVDB> of(platform::Engine& engine);

    // The full path of "data.db" in the documents folder.
    std::string path() const;
    // Copies `srcFile` of `srcFolder` over "data.db" in the documents folder.
    platform::IoStatus copyDefaultDB(platform::Folder srcFolder, const std::string& srcFile);

    Persistence& persistence() { return *persistence_; }
    PersistentClassPtr persistent(const std::string& name, const PersistentOptions& options = {}) {
        return persistence_->persistent(name, options);
    }

private:
    platform::Engine& engine_;
    std::shared_ptr<Persistence> persistence_;
};

}  // namespace mvlibrary
