#include "platform/media/Audio.h"

#include "platform/core/Events.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mpg123.h>
#include <mutex>
#include <string_view>

namespace platform {

namespace {
constexpr int kDummyBufferSamples = 64;
// A track decoded as it plays is decoded in steps of at least this many output frames (some 90 ms
// at 44.1 kHz), so the mixer decodes a few times a second rather than on every pass.
constexpr std::size_t kDecodeBlockFrames = 4096;

// Guards the tracks decoded as they play and the taps reading them. The mixer's thread takes it
// inside its own lock; our thread takes it alone and never calls the mixer while holding it, so
// the two cannot wait on each other.
std::mutex& trackLock() {
    static std::mutex lock;
    return lock;
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
}  // namespace

// An MP3 file decoded into the device's format as far as it has been asked for. The mixer reads
// only what is decoded: the chunk it plays is a silent stand-in of the track's length, and the tap
// on its channel copies the decoded samples over it.
struct Sound::Track {
    std::vector<unsigned char> file;  // the compressed bytes
    std::size_t read = 0;             // where the decoder reads in them
    mpg123_handle* decoder = nullptr;
    SDL_AudioStream* convert = nullptr;
    bool inputEnded = false;
    std::size_t frameBytes = 0;
    std::size_t total = 0;  // bytes of the whole track, fixed at load from the file's length
    std::size_t decoded = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> pcm{nullptr, &std::free};
    std::unique_ptr<std::uint8_t, decltype(&std::free)> silence{nullptr, &std::free};
    std::array<unsigned char, 8192> scratch{};

    ~Track() { release(); }
    void release() {
        if (decoder) mpg123_delete(decoder);
        if (convert) SDL_FreeAudioStream(convert);
        decoder = nullptr;
        convert = nullptr;
        file.clear();
        file.shrink_to_fit();
    }
    bool complete() const { return decoded >= total; }

    static mpg123_ssize_t readFile(void* handle, void* out, std::size_t size) {
        auto* t = static_cast<Track*>(handle);
        const std::size_t n = std::min(size, t->file.size() - t->read);
        std::memcpy(out, t->file.data() + t->read, n);
        t->read += n;
        return static_cast<mpg123_ssize_t>(n);
    }
    static off_t seekFile(void* handle, off_t offset, int whence) {
        auto* t = static_cast<Track*>(handle);
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<off_t>(t->read)
                                                : static_cast<off_t>(t->file.size());
        const off_t to = base + offset;
        if (to < 0 || to > static_cast<off_t>(t->file.size())) return -1;
        t->read = static_cast<std::size_t>(to);
        return to;
    }

    // Opens the file's bytes for a device of the given format; false when they are not an MP3 of a
    // known length.
    bool open(std::vector<unsigned char> bytes, int rate, SDL_AudioFormat format, int channels,
              std::string& error) {
        file = std::move(bytes);
        int status = MPG123_OK;
        decoder = mpg123_new(nullptr, &status);
        if (!decoder) {
            error = "mp3 decoder: " + std::string(mpg123_plain_strerror(status));
            return false;
        }
        mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Every rate and either channel count, always as 16-bit samples: the converter does the rest.
        mpg123_format_none(decoder);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i)
            mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long fileRate = 0;
        int fileChannels = 0, encoding = 0;
        if (mpg123_replace_reader_handle(decoder, &Track::readFile, &Track::seekFile, nullptr) != MPG123_OK ||
            mpg123_open_handle(decoder, this) != MPG123_OK ||
            mpg123_getformat(decoder, &fileRate, &fileChannels, &encoding) != MPG123_OK ||
            mpg123_scan(decoder) != MPG123_OK) {
            error = "mp3 decoder: " + std::string(mpg123_strerror(decoder));
            return false;
        }
        // The length counts the frames the decoder gives (encoder delay and padding left out).
        const off_t frames = mpg123_length(decoder);
        if (frames <= 0 || fileRate <= 0) {
            error = "mp3 decoder: unknown length";
            return false;
        }
        convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(fileChannels),
                                     static_cast<int>(fileRate), format, static_cast<Uint8>(channels), rate);
        if (!convert) {
            error = SDL_GetError();
            return false;
        }
        frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        const auto outFrames = static_cast<std::size_t>(
            std::llround(static_cast<double>(frames) * rate / static_cast<double>(fileRate)));
        total = outFrames * frameBytes;
        // Zeroed pages cost nothing until written (or, for the stand-in, ever).
        pcm.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(total, 1), 1)));
        silence.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(total, 1), 1)));
        if (!pcm || !silence) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    // Decodes until `want` bytes (at most the whole track) are there. The converter is fed the same
    // pieces however the decoding is split, so the samples do not depend on it.
    void decodeTo(std::size_t want) {
        want = std::min(want, total);
        // The converter hands out whole frames only.
        const std::size_t most = (std::size_t{1} << 20) / frameBytes * frameBytes;
        while (decoded < want) {
            const int got = SDL_AudioStreamGet(convert, pcm.get() + decoded,
                                               static_cast<int>(std::min(total - decoded, most)));
            if (got > 0) {
                decoded += static_cast<std::size_t>(got);
                continue;
            }
            if (got < 0 || inputEnded) {
                // The file gave fewer samples than its length said: the rest stays silent.
                decoded = total;
                break;
            }
            std::size_t done = 0;
            const int status = mpg123_read(decoder, scratch.data(), scratch.size(), &done);
            if (done > 0 && SDL_AudioStreamPut(convert, scratch.data(), static_cast<int>(done)) != 0)
                done = 0;
            if (status == MPG123_DONE || (status != MPG123_OK && status != MPG123_NEW_FORMAT && done == 0)) {
                SDL_AudioStreamFlush(convert);
                inputEnded = true;
            }
        }
        if (complete()) release();
    }
};

static bool looksLikeMp3(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 4) return false;
    if (bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

Sound::~Sound() {
    // Freeing the chunk halts its channels, which removes their taps; then the track can go.
    if (chunk_) Mix_FreeChunk(chunk_);
    track_.reset();
}

Audio::Audio(const Clock& clock, AudioOptions options) : clock_(clock), options_(options) {
    // The environment wins over this hint, so a run can still ask for the "disk" driver.
    if (options_.headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    auto openDevice = [this]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastError_ = SDL_GetError();
            return false;
        }
        // Closing a device waits for its thread: the buffer it is sleeping through and two more to
        // drain. The dummy driver plays into the void, so its buffer is made short and closing
        // takes a few ms instead of some 60; a real device keeps the buffer it needs.
        const char* driver = SDL_GetCurrentAudioDriver();
        const bool dummy = driver && std::string_view(driver) == "dummy";
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, dummy ? kDummyBufferSamples : 1024) != 0) {
            lastError_ = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    open_ = openDevice();
    if (!open_ && !options_.headless) {
        // No sound card (or no access to it): play into the void rather than not at all.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        open_ = openDevice();
    }
    if (!open_) return;
    mixInit_ = true;
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) lastError_ = Mix_GetError();
    Mix_AllocateChannels(kChannels);
    for (int ch = 1; ch <= kChannels; ++ch)
        apply(ch);
    record(std::string("open driver=") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

Audio::~Audio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& weak : sounds_) {
        if (auto s = weak.lock(); s && s->chunk_) {
            Mix_FreeChunk(s->chunk_);
            s->chunk_ = nullptr;
            s->track_.reset();
        }
    }
    Mix_CloseAudio();
    if (mixInit_) Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::record(std::string line) {
    if (options_.recordCalls) calls_.push_back(std::move(line));
}

SoundPtr Audio::loadSound(const std::string& path) {
    return load(path, false, "loadSound");
}
SoundPtr Audio::loadStream(const std::string& path) {
    return load(path, true, "loadStream");
}
SoundPtr Audio::loadEventSound(const std::string& path) {
    return load(path, false, "loadEventSound");
}

SoundPtr Audio::load(const std::string& path, bool stream, std::string_view callName) {
    const std::string call = std::string(callName) + " " + path;
    if (!open_) {
        lastError_ = "no audio device";
        record(call + " -> failed");
        return nullptr;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    const bool spec = Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0;
    auto fail = [&](std::string why) {
        lastError_ = std::move(why);
        record(call + " -> failed");
        return nullptr;
    };
    std::unique_ptr<Sound::Track> track;
    Mix_Chunk* chunk = nullptr;
    if (stream && spec) {
        // Music is decoded as it plays, so loading it costs reading the file, not decoding it.
        std::vector<unsigned char> bytes;
        if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            const Sint64 size = SDL_RWsize(rw);
            if (size > 0) {
                bytes.resize(static_cast<std::size_t>(size));
                bytes.resize(SDL_RWread(rw, bytes.data(), 1, bytes.size()));
            }
            SDL_RWclose(rw);
        } else {
            return fail(SDL_GetError());
        }
        if (looksLikeMp3(bytes)) {
            track = std::make_unique<Sound::Track>();
            std::string error;
            if (!track->open(std::move(bytes), frequency, format, channels, error)) return fail(error);
            chunk = Mix_QuickLoad_RAW(track->silence.get(), static_cast<Uint32>(track->total));
            if (!chunk) return fail(Mix_GetError());
        }
    }
    if (!chunk) {
        SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
        chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return fail(Mix_GetError());
    }
    auto sound = std::make_shared<Sound>();
    sound->path_ = path;
    sound->stream_ = stream;
    sound->chunk_ = chunk;
    sound->track_ = std::move(track);
    if (spec) {
        const double bytesPerFrame = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        sound->durationMs_ = chunk->alen / bytesPerFrame / frequency * 1000.0;
    }
    std::erase_if(sounds_, [](const std::weak_ptr<Sound>& w) { return w.expired(); });
    sounds_.push_back(sound);
    record(call + " -> ok");
    return sound;
}

void Audio::dispose(const SoundPtr& sound) {
    if (!sound || !sound->chunk_) return;
    record("dispose " + sound->path_);
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (at(ch).sound == sound) {
            halt(ch);
            finish(ch, false);
        }
    }
    Mix_FreeChunk(sound->chunk_);
    sound->chunk_ = nullptr;
    sound->track_.reset();
}

PlayResult Audio::play(const SoundPtr& sound, const PlayOptions& options) {
    return start(sound, options, "play");
}

bool Audio::playEventSound(const SoundPtr& sound) {
    return start(sound, {}, "playEventSound").channel != 0;
}

bool Audio::playLegacy(const std::string& path) {
    stopLegacy();
    legacySound_ = load(path, false, "loadLegacy");
    legacyChannel_ = start(legacySound_, {}, "playLegacy").channel;
    if (legacyChannel_ == 0) return false;
    at(legacyChannel_).volume = legacyVolume_;
    apply(legacyChannel_);
    return true;
}

void Audio::setLegacyVolume(double volume) {
    legacyVolume_ = std::max(0.0, volume);
    if (legacyChannel_ != 0 && legacySound_ && at(legacyChannel_).sound == legacySound_) {
        at(legacyChannel_).volume = legacyVolume_;
        apply(legacyChannel_);
    }
    record("setLegacyVolume " + number(legacyVolume_));
}

void Audio::stopLegacy() {
    if (legacyChannel_ != 0 && legacySound_ && at(legacyChannel_).sound == legacySound_) {
        halt(legacyChannel_);
        finish(legacyChannel_, false);
    }
    legacyChannel_ = 0;
    legacySound_ = nullptr;
    record("stopLegacy");
}

void Audio::setPitch(AudioSource& source, double pitch) {
    source.pitch_ = pitch;
    record("setPitch " + std::to_string(source.channel()) + " " + number(pitch));
}

void Audio::setAmbientMixMode() {
    ambient_ = true;
    record("setAmbientMixMode");
}

PlayResult Audio::start(const SoundPtr& sound, const PlayOptions& options, std::string_view callName) {
    std::string call = std::string(callName) + " " + (sound ? sound->path_ : std::string("nil")) +
                       " channel=" + std::to_string(options.channel) +
                       " loops=" + std::to_string(options.loops);
    if (options.duration >= 0) call += " duration=" + number(options.duration);
    auto refuse = [&](const char* why) {
        record(call + " -> 0 (" + why + ")");
        return PlayResult{};
    };
    if (!open_) return refuse("no device");
    if (!sound || !sound->chunk_) return refuse("no sound");
    if (options.channel != 0 && !valid(options.channel)) return refuse("bad channel");
    if (sound->stream_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (at(ch).sound == sound && Mix_Playing(ch - 1)) return refuse("stream already playing");
        }
    }
    int channel = options.channel;
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels && channel == 0; ++ch) {
            if (!Mix_Playing(ch - 1)) channel = ch;
        }
        if (channel == 0) return refuse("no free channel");
    } else if (Mix_Playing(channel - 1)) {
        return refuse("channel busy");
    }
    // A sound that ended by itself since the last update: report it before the channel is reused.
    finish(channel, true);
    Channel& c = at(channel);
    c.fade.running = false;
    apply(channel);  // before the first samples are mixed
    // A duration the mixer cannot count (or not a number) plays to the end, like none.
    const bool timed = options.duration >= 0 && options.duration < std::numeric_limits<int>::max();
    const int ticks = timed ? static_cast<int>(std::lround(options.duration)) : -1;
    if (!playChunk(channel, sound, options.loops, ticks)) {
        lastError_ = Mix_GetError();
        return refuse("mixer refused");
    }
    c.sound = sound;
    c.onComplete = options.onComplete;
    c.loops = options.loops;
    record(call + " -> " + std::to_string(channel));
    return {channel, std::make_shared<AudioSource>(channel)};
}

template <class F>
int Audio::forChannels(int channel, F f) {
    if (channel == 0) {
        int n = 0;
        for (int ch = 1; ch <= kChannels; ++ch)
            n += f(ch) ? 1 : 0;
        return n;
    }
    if (!valid(channel)) return -1;
    return f(channel) ? 1 : 0;
}

void Audio::halt(int channel) {
    if (open_) Mix_HaltChannel(channel - 1);
}

bool Audio::playChunk(int channel, const SoundPtr& sound, int loops, int ticks) {
    if (sound->track_) {
        // The tap goes on before the play, so the mixer's first pass over the channel runs it: a
        // channel that is not playing runs no effects, and starting it keeps the ones it has.
        Tap& tap = taps_[static_cast<std::size_t>(channel - 1)];
        {
            const std::lock_guard<std::mutex> hold(trackLock());
            tap.track = sound->track_.get();
            tap.position = 0;
        }
        if (Mix_RegisterEffect(channel - 1, &Audio::mixTap, &Audio::endTap, &tap) == 0) return false;
        if (Mix_PlayChannelTimed(channel - 1, sound->chunk_, loops, ticks) < 0) {
            Mix_UnregisterEffect(channel - 1, &Audio::mixTap);
            return false;
        }
        return true;
    }
    return Mix_PlayChannelTimed(channel - 1, sound->chunk_, loops, ticks) >= 0;
}

void Audio::mixTap(int, void* stream, int length, void* tapData) {
    auto* tap = static_cast<Tap*>(tapData);
    const std::lock_guard<std::mutex> hold(trackLock());
    Sound::Track* track = tap->track;
    if (!track || length <= 0) return;
    const std::size_t from = std::min(tap->position, track->total);
    const std::size_t to = std::min(from + static_cast<std::size_t>(length), track->total);
    if (track->decoded < to) {
        const std::size_t block = kDecodeBlockFrames * track->frameBytes;
        track->decodeTo((to + block - 1) / block * block);
    }
    std::memcpy(stream, track->pcm.get() + from, to - from);
    // The stretch that reaches the end is the last of this pass: a loop starts over.
    tap->position = to >= track->total ? 0 : to;
}

void Audio::endTap(int, void* tapData) {
    const std::lock_guard<std::mutex> hold(trackLock());
    static_cast<Tap*>(tapData)->track = nullptr;
}

std::vector<std::uint8_t> Audio::samples(const SoundPtr& sound) {
    if (!sound || !sound->chunk_) return {};
    if (!sound->track_) return {sound->chunk_->abuf, sound->chunk_->abuf + sound->chunk_->alen};
    const std::lock_guard<std::mutex> hold(trackLock());
    Sound::Track& track = *sound->track_;
    track.decodeTo(track.total);
    return {track.pcm.get(), track.pcm.get() + track.total};
}

double Audio::decodedMs(const SoundPtr& sound) const {
    if (!sound || !sound->chunk_) return 0;
    if (!sound->track_) return sound->durationMs_;
    const std::lock_guard<std::mutex> hold(trackLock());
    const Sound::Track& track = *sound->track_;
    return track.total == 0
               ? sound->durationMs_
               : sound->durationMs_ * static_cast<double>(track.decoded) / static_cast<double>(track.total);
}

void Audio::finish(int channel, bool completed) {
    Channel& c = at(channel);
    if (c.fade.running && c.fade.stopAtEnd) {
        // A fade-out cut short by a stop: the channel gets its volume back.
        c.volume = c.fade.restore;
        apply(channel);
    }
    c.fade.running = false;
    if (!c.sound) return;
    if (!c.onComplete.isNil()) completions_.push_back({c.onComplete, channel, c.sound, completed});
    c.sound = nullptr;
    c.onComplete = {};
}

int Audio::stop(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        halt(ch);
        finish(ch, false);
        return true;
    });
    record("stop " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::pause(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Playing(ch - 1) || Mix_Paused(ch - 1)) return false;
        Mix_Pause(ch - 1);
        return true;
    });
    record("pause " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::resume(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_ || !Mix_Paused(ch - 1)) return false;
        Mix_Resume(ch - 1);
        return true;
    });
    record("resume " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::rewind(const SoundPtr& sound) {
    int n = 0;
    if (open_ && sound && sound->chunk_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            const Channel& c = at(ch);
            if (c.sound != sound || !Mix_Playing(ch - 1)) continue;
            const bool wasPaused = Mix_Paused(ch - 1) != 0;
            // Playing the chunk again on its own channel starts it over without ending our record.
            // A tapped channel is halted first, so its new tap counts from the start.
            if (sound->track_) Mix_HaltChannel(ch - 1);
            playChunk(ch, sound, c.loops, -1);
            if (wasPaused) Mix_Pause(ch - 1);
            ++n;
        }
    }
    record("rewind " + (sound ? sound->path_ : std::string("nil")) + " -> " + std::to_string(n));
    return n;
}

bool Audio::isPlaying(int channel) const {
    return open_ && valid(channel) && Mix_Playing(channel - 1) && !Mix_Paused(channel - 1);
}

bool Audio::isPaused(int channel) const {
    return open_ && valid(channel) && Mix_Playing(channel - 1) && Mix_Paused(channel - 1);
}

SoundPtr Audio::soundOn(int channel) const {
    if (!open_ || !valid(channel) || !Mix_Playing(channel - 1)) return nullptr;
    return at(channel).sound;
}

void Audio::apply(int channel) {
    if (!open_) return;
    const Channel& c = at(channel);
    const double level = std::clamp(std::min(c.volume, c.max) * master_ / kVolumeHeadroom, 0.0, 1.0);
    Mix_Volume(channel - 1, static_cast<int>(std::lround(level * MIX_MAX_VOLUME)));
}

bool Audio::setVolume(int channel, double volume) {
    volume = std::max(0.0, volume);
    const int n = forChannels(channel, [&](int ch) {
        Channel& c = at(ch);
        if (c.fade.running && !c.fade.stopAtEnd) c.fade.running = false;  // the new volume wins
        if (c.fade.running)
            c.fade.restore = volume;
        else
            c.volume = volume;
        apply(ch);
        return true;
    });
    record("setVolume " + std::to_string(channel) + " " + number(volume));
    return n >= 0;
}

bool Audio::setMaxVolume(int channel, double volume) {
    volume = std::max(0.0, volume);
    const int n = forChannels(channel, [&](int ch) {
        at(ch).max = volume;
        apply(ch);
        return true;
    });
    record("setMaxVolume " + std::to_string(channel) + " " + number(volume));
    return n >= 0;
}

double Audio::volume(int channel) const {
    return valid(channel) ? at(channel).volume : -1;
}
double Audio::maxVolume(int channel) const {
    return valid(channel) ? at(channel).max : -1;
}

void Audio::setMasterVolume(double volume) {
    master_ = std::clamp(volume, 0.0, 1.0);
    for (int ch = 1; ch <= kChannels; ++ch)
        apply(ch);
    record("setMasterVolume " + number(master_));
}

double Audio::mixLevel(int channel) const {
    if (!open_ || !valid(channel)) return 0;
    return Mix_Volume(channel - 1, -1) / static_cast<double>(MIX_MAX_VOLUME);
}

int Audio::fade(int channel, double ms, double volume) {
    volume = std::max(0.0, volume);
    const double now = clock_.nowMs();
    const int n = forChannels(channel, [&](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        Channel& c = at(ch);
        if (c.fade.running && c.fade.stopAtEnd) return false;  // already on its way out
        if (!(ms > 0)) {  // also a time that is not a number: a fade that never ends would hang
            c.fade.running = false;
            c.volume = volume;
            apply(ch);
        } else {
            c.fade = {true, c.volume, volume, now, ms, false, c.volume};
        }
        return true;
    });
    record("fade " + std::to_string(channel) + " " + number(ms) + " " + number(volume) + " -> " +
           std::to_string(n));
    return n;
}

int Audio::fadeOut(int channel, double ms) {
    const double now = clock_.nowMs();
    const int n = forChannels(channel, [&](int ch) {
        if (!open_ || !Mix_Playing(ch - 1)) return false;
        Channel& c = at(ch);
        if (!(ms > 0)) {  // also a time that is not a number
            halt(ch);
            finish(ch, false);
            return true;
        }
        const double restore = c.fade.running ? c.fade.restore : c.volume;
        c.fade = {true, c.volume, 0, now, ms, true, restore};
        return true;
    });
    record("fadeOut " + std::to_string(channel) + " " + number(ms) + " -> " + std::to_string(n));
    return n;
}

void Audio::update(double nowMs) {
    if (open_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            Channel& c = at(ch);
            if (c.fade.running) {
                const double p =
                    c.fade.length <= 0 ? 1 : std::clamp((nowMs - c.fade.start) / c.fade.length, 0.0, 1.0);
                c.volume = c.fade.from + (c.fade.to - c.fade.from) * p;
                apply(ch);
                if (p >= 1) {
                    if (c.fade.stopAtEnd) {
                        halt(ch);
                        finish(ch, false);  // gives the channel its volume back
                    }
                    c.fade.running = false;
                }
            }
            if (c.sound && !Mix_Playing(ch - 1)) finish(ch, true);
        }
    }
    if (completions_.empty()) return;
    // Listeners may play or stop sounds: deliver from a list of our own.
    std::vector<Completion> ready;
    ready.swap(completions_);
    for (std::size_t i = 0; i < ready.size(); ++i) {
        const auto& done = ready[i];
        auto event = makeEvent("audio");
        event->rawset("channel", done.channel);
        event->rawset("handle", mv::Value(done.sound));
        event->rawset("completed", done.completed);
        try {
            EventDispatcher::callListener(done.listener, "audio", event);
        } catch (...) {
            // The completions not delivered yet come first in the next update.
            completions_.insert(completions_.begin(), ready.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                ready.end());
            throw;
        }
    }
}

}  // namespace platform
