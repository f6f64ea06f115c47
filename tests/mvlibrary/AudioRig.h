#pragma once
// An engine for the audio player: fresh documents and resource folders, a chosen device profile,
// the engine's audio call log on, the program's printing captured, and tone files written on demand.

#include "mvlibrary/StoreRig.h"
#include "mvlibrary/media/MVAudio.h"
#include "platform/app/Engine.h"
#include "platform/core/Modules.h"
#include "support/Printed.h"
#include "support/TempDir.h"
#include "support/WavTone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace testing_support {

// The player's tests write their tones at a low rate: they only need something to play.
inline constexpr std::uint32_t kToneRate = 8000;

struct AudioRig {
    TempDir documents, resources;
    platform::Engine engine;
    Printed printed;

    explicit AudioRig(const std::string& device = "desktop", bool otherAudioPlaying = false)
        : engine(platform::EngineOptions{.documentsDir = documents.path(),
                                         .resourceDir = resources.path(),
                                         .device = *platform::DeviceProfile::named(device)}) {
        printed = capturePrints(engine);
        auto analytics = std::make_shared<RecordingAnalytics>();
        engine.modules().define("mvlibrary.MVAnalytics",
                                [analytics](platform::Engine&) { return mv::Value(analytics); });
        engine.audio().setRecordCalls(true);
        engine.audio().setOtherAudioPlaying(otherAudioPlaying);
    }

    // The player, loaded on first use (so a test can write the settings document first).
    std::shared_ptr<mvlibrary::MVAudio> player() { return mvlibrary::MVAudio::of(engine); }
    platform::Audio& audio() { return engine.audio(); }

    void saveSettings(const std::string& json) const {
        std::ofstream(documents / "MVSettingsFile.json") << json;
    }
    std::string settingsText() const {
        std::ifstream in(documents / "MVSettingsFile.json");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    mv::Value savedSetting(const char* key) const {
        const auto doc = mv::json::decode(settingsText());
        return doc && doc->isTable() ? doc->table()->get(key) : mv::Value("<no document>");
    }

    // A sound record over a new tone file (long enough to play through any test).
    mv::TablePtr sound(const std::string& file,
                       std::initializer_list<std::pair<mv::Value, mv::Value>> fields = {}, int ms = 4000) {
        writeTone(resources / file, ms, kToneRate);
        auto info = mv::record(fields);
        info->set("file", file);
        return info;
    }

    // The engine's audio calls since the last look, those starting with one of `prefixes` (all without).
    std::vector<std::string> calls(std::initializer_list<std::string> prefixes = {}) {
        std::vector<std::string> result;
        for (const auto& c : audio().calls()) {
            const bool wanted =
                prefixes.size() == 0 || std::any_of(prefixes.begin(), prefixes.end(),
                                                    [&](const auto& p) { return c.rfind(p, 0) == 0; });
            if (wanted) result.push_back(shorten(c));
        }
        audio().clearCalls();
        return result;
    }
    // A call line with the resource folder left out of its paths.
    std::string shorten(std::string line) const {
        const std::string folder = resources.path() + "/";
        for (auto at = line.find(folder); at != std::string::npos; at = line.find(folder))
            line.erase(at, folder.size());
        return line;
    }
    // The file that plays on a channel now ("" for none).
    std::string fileOn(int channel) {
        const auto s = audio().soundOn(channel);
        return s ? shorten(s->path()) : "";
    }
    std::size_t printedCount(const std::string& text) const {
        return static_cast<std::size_t>(std::count(printed->begin(), printed->end(), text));
    }
};

}  // namespace testing_support
