#pragma once
// An engine over fresh documents and resource folders, with the analytics facade replaced by a
// recorder of error hits and the program's printing captured.

#include "mvlibrary/store/MVTableToFile.h"
#include "platform/app/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Modules.h"
#include "platform/io/Files.h"
#include "support/Printed.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class RecordingAnalytics final : public mv::Object, public mvlibrary::ErrorHitSender {
public:
    void sendErrorHit(const std::string& description) override { hits.push_back(description); }
    std::vector<std::string> hits;
};

struct StoreRig {
    TempDir ownDocuments, resources;
    std::string documents;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    platform::Engine engine;
    Printed printed;  // what the program prints

    explicit StoreRig(std::string documentsDir = {})
        : documents(documentsDir.empty() ? ownDocuments.path() : documentsDir),
          engine(platform::EngineOptions{.documentsDir = documents, .resourceDir = resources.path()}),
          printed(capturePrints(engine)) {
        engine.modules().define("mvlibrary.MVAnalytics",
                                [this](platform::Engine&) { return mv::Value(analytics); });
    }

    const std::vector<std::string>& hits() const { return analytics->hits; }
    std::string doc(const std::string& name) const { return documents + "/" + name; }
    void put(const std::string& path, const std::string& text) const {
        ASSERT_TRUE(platform::files::write(path, text).ok()) << path;
    }
    std::string text(const std::string& path) const { return platform::files::read(path).value_or("<none>"); }
    // The document decoded as it lies on the disk.
    mv::Value onDisk(const std::string& name) const {
        const auto t = platform::files::read(doc(name));
        if (!t) return {};
        return mv::json::decode(*t).value_or(mv::Value());
    }
};

}  // namespace testing_support
