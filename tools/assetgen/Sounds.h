#pragma once
// The game's sounds and music, synthesised.

#include <string>
#include <vector>

namespace assetgen {

struct SoundFile {
    std::string path;            // relative to the resource folder
    std::vector<float> samples;  // mono, 22050 Hz, -1..1
};

// Every file of the sound catalogue.
std::vector<SoundFile> soundFiles();
// Mono constant-bit-rate MP3 without a tag frame, so equal samples give equal bytes.
std::vector<unsigned char> encodeMp3(const std::vector<float>& samples);

}  // namespace assetgen
