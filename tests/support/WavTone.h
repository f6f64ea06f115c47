#pragma once
// A mono 16-bit sine tone as a WAV file, for tests that need a sound to play.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// Writes `ms` milliseconds of tone at `rate` samples per second to `path`, making its folder. The
// mixer reads a WAV by its content, so the name may end in anything.
inline void writeTone(const std::string& path, int ms, std::uint32_t rate = 22050) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::uint32_t samples = rate * static_cast<std::uint32_t>(ms) / 1000;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.06))));
    }
}

}  // namespace testing_support
