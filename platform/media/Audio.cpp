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

// Guards the voices and the tracks decoded as they play. The device's thread takes it inside its
// own lock; our thread takes it alone and never calls the mixer while holding it, so the two cannot
// wait on each other.
std::mutex& mixLock() {
    static std::mutex lock;
    return lock;
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
}  // namespace

// An MP3 file decoded into the device's format as far as it has been asked for. The mixing decodes
// ahead of the voices that play it and reads only what is decoded.
struct Sound::Track {
    std::vector<unsigned char> file;  // the compressed bytes
    std::size_t read = 0;             // where the decoder reads in them
    mpg123_handle* decoder = nullptr;
    SDL_AudioStream* convert = nullptr;
    bool inputEnded = false;
    std::size_t frameBytes = 0;
    std::size_t total = 0;  // bytes of the whole track, fixed at load from the file's length
    std::size_t decoded = 0;
    // Made when the sound first plays: a sound that never plays costs neither.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> pcm{nullptr, &std::free};
    struct Formats {
        long fileRate = 0;
        int fileChannels = 0, rate = 0, channels = 0;
        SDL_AudioFormat format = 0;
    } formats;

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
        formats = {fileRate, fileChannels, rate, channels, format};
        frameBytes = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        const auto outFrames = static_cast<std::size_t>(
            std::llround(static_cast<double>(frames) * rate / static_cast<double>(fileRate)));
        total = outFrames * frameBytes;
        return true;
    }

    // The sample buffer and the converter, at the first decoding; false when either cannot be made
    // (the sound then plays as silence).
    bool ready() {
        if (pcm && convert) return true;
        if (!pcm) {
            // Zeroed pages cost nothing until written.
            pcm.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(total, 1), 1)));
        }
        if (!convert && decoder) {
            convert = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(formats.fileChannels),
                                         static_cast<int>(formats.fileRate), formats.format,
                                         static_cast<Uint8>(formats.channels), formats.rate);
        }
        return pcm && convert;
    }

    // Decodes until `want` bytes (at most the whole track) are there. The converter is fed the same
    // pieces however the decoding is split, so the samples do not depend on it.
    void decodeTo(std::size_t want) {
        want = std::min(want, total);
        if (decoded >= want) return;
        if (!ready()) {
            decoded = total;
            release();
            return;
        }
        // The converter hands out whole frames only.
        const std::size_t most = (std::size_t{1} << 20) / frameBytes * frameBytes;
        std::array<unsigned char, 8192> scratch;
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
    // No voice plays it: a channel's record holds its sound while the voice is active.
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
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
        rate_ = frequency;
        format_ = format;
        outChannels_ = channels;
        frameBytes_ = static_cast<std::size_t>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
    }
    for (int ch = 1; ch <= kChannels; ++ch)
        apply(ch);
    // Headless the run's time is the frame clock's, which runs ahead of real time: the device only
    // stands by, and update() mixes what each frame plays.
    onFrameClock_ = options_.headless;
    mixedFrames_ = static_cast<std::int64_t>(std::floor(clock_.nowMs() * rate_ / 1000.0));
    if (!onFrameClock_) Mix_SetPostMix(&Audio::postMix, this);
    record(std::string("open driver=") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?"));
}

Audio::~Audio() {
    if (!open_) return;
    Mix_SetPostMix(nullptr, nullptr);
    for (int ch = 1; ch <= kChannels; ++ch)
        halt(ch);
    for (auto& weak : sounds_) {
        if (auto s = weak.lock(); s && !s->disposed()) {
            if (s->chunk_) Mix_FreeChunk(s->chunk_);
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
    auto fail = [&](std::string why) {
        lastError_ = std::move(why);
        record(call + " -> failed");
        return nullptr;
    };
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
    // An MP3 is decoded as it plays, so loading it costs reading the file and its length, and a
    // sound that never plays is never decoded.
    std::unique_ptr<Sound::Track> track;
    Mix_Chunk* chunk = nullptr;
    if (frameBytes_ > 0 && looksLikeMp3(bytes)) {
        track = std::make_unique<Sound::Track>();
        std::string error;
        if (!track->open(bytes, rate_, format_, outChannels_, error)) {
            // Music must be ours to decode; an effect the decoder refuses goes to the mixer's own.
            if (stream) return fail(error);
            track.reset();
        }
    }
    if (!track) {
        if (!mixInit_) {
            mixInit_ = true;
            Mix_Init(MIX_INIT_MP3);
        }
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) return fail(Mix_GetError());
    }
    auto sound = std::make_shared<Sound>();
    sound->path_ = path;
    sound->stream_ = stream;
    sound->chunk_ = chunk;
    sound->track_ = std::move(track);
    if (frameBytes_ > 0) {
        const std::size_t bytesOfSound = sound->track_ ? sound->track_->total : chunk->alen;
        sound->durationMs_ =
            static_cast<double>(bytesOfSound) / static_cast<double>(frameBytes_) / rate_ * 1000.0;
    }
    std::erase_if(sounds_, [](const std::weak_ptr<Sound>& w) { return w.expired(); });
    sounds_.push_back(sound);
    record(call + " -> ok");
    return sound;
}

void Audio::dispose(const SoundPtr& sound) {
    if (!sound || sound->disposed()) return;
    record("dispose " + sound->path_);
    for (int ch = 1; ch <= kChannels; ++ch) {
        if (at(ch).sound == sound) {
            halt(ch);
            finish(ch, false);
        }
    }
    if (sound->chunk_) Mix_FreeChunk(sound->chunk_);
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
    if (!sound || sound->disposed()) return refuse("no sound");
    if (options.channel != 0 && !valid(options.channel)) return refuse("bad channel");
    if (sound->stream_) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            if (at(ch).sound == sound && busy(ch)) return refuse("stream already playing");
        }
    }
    int channel = options.channel;
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels && channel == 0; ++ch) {
            if (!busy(ch)) channel = ch;
        }
        if (channel == 0) return refuse("no free channel");
    } else if (busy(channel)) {
        return refuse("channel busy");
    }
    // A sound that ended by itself since the last update: report it before the channel is reused.
    finish(channel, true);
    Channel& c = at(channel);
    c.fade.running = false;
    apply(channel);  // before the first samples are mixed
    // A duration the mixer cannot count (or not a number) plays to the end, like none; so do whole
    // milliseconds of 0.
    const bool timed = options.duration >= 0 && options.duration < std::numeric_limits<int>::max();
    const long ticks = timed ? std::lround(options.duration) : 0;
    startVoice(channel, sound, options.loops,
               ticks > 0 ? std::llround(static_cast<double>(ticks) * rate_ / 1000.0) : -1);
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
    if (!open_) return;
    const std::lock_guard<std::mutex> hold(mixLock());
    Voice& v = voices_[static_cast<std::size_t>(channel - 1)];
    v.sound = nullptr;
    v.active = false;
    v.paused = false;
}

bool Audio::busy(int channel) const {
    const std::lock_guard<std::mutex> hold(mixLock());
    return voices_[static_cast<std::size_t>(channel - 1)].active;
}

void Audio::startVoice(int channel, const SoundPtr& sound, int loops, std::int64_t frames) {
    const std::lock_guard<std::mutex> hold(mixLock());
    Voice& v = voices_[static_cast<std::size_t>(channel - 1)];
    v.sound = sound.get();
    v.active = true;
    v.paused = false;
    v.position = 0;
    v.loops = loops;
    v.framesLeft = frames;
}

void Audio::postMix(void* audio, unsigned char* stream, int length) {
    if (length <= 0) return;
    const std::lock_guard<std::mutex> hold(mixLock());
    static_cast<Audio*>(audio)->mixVoices(stream, static_cast<std::size_t>(length));
}

void Audio::mixVoices(unsigned char* stream, std::size_t length) {
    if (frameBytes_ == 0) return;
    for (Voice& v : voices_) {
        if (!v.active || v.paused || !v.sound) continue;
        Sound::Track* track = v.sound->track_.get();
        const Mix_Chunk* chunk = v.sound->chunk_;
        if (track) track->ready();
        const std::uint8_t* data = track ? track->pcm.get() : chunk ? chunk->abuf : nullptr;
        const std::size_t total = track ? track->total : chunk ? chunk->alen : 0;
        std::size_t want = length;
        if (v.framesLeft >= 0) want = std::min(want, static_cast<std::size_t>(v.framesLeft) * frameBytes_);
        std::size_t done = 0;
        while (done < want && v.active) {
            if (!data || total == 0) {
                v.active = false;
                break;
            }
            const std::size_t n = std::min(want - done, total - v.position);
            if (track && track->decoded < v.position + n) {
                const std::size_t block = kDecodeBlockFrames * track->frameBytes;
                track->decodeTo((v.position + n + block - 1) / block * block);
            }
            SDL_MixAudioFormat(stream + done, data + v.position, format_, static_cast<Uint32>(n), v.level);
            done += n;
            v.position += n;
            if (v.position >= total) {
                // The end of a pass: a loop starts over without a gap, the last pass ends the voice.
                if (v.loops == 0) v.active = false;
                if (v.loops > 0) --v.loops;
                v.position = 0;
            }
        }
        if (v.framesLeft >= 0) {
            v.framesLeft -= static_cast<std::int64_t>(done / frameBytes_);
            if (v.framesLeft <= 0) v.active = false;
        }
    }
}

void Audio::mixUntil(double nowMs) {
    if (!onFrameClock_ || frameBytes_ == 0) return;
    const auto due = static_cast<std::int64_t>(std::floor(nowMs * rate_ / 1000.0));
    std::int64_t frames = due - mixedFrames_;
    mixedFrames_ = std::max(mixedFrames_, due);
    scratch_.resize(kDecodeBlockFrames * frameBytes_);
    const std::lock_guard<std::mutex> hold(mixLock());
    while (frames > 0) {
        // Silence needs no mixing: the time passes all the same.
        if (std::none_of(voices_.begin(), voices_.end(),
                         [](const Voice& v) { return v.active && !v.paused; }))
            break;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(frames, kDecodeBlockFrames));
        std::memset(scratch_.data(), 0, n * frameBytes_);
        mixVoices(scratch_.data(), n * frameBytes_);
        frames -= static_cast<std::int64_t>(n);
    }
}

std::vector<std::uint8_t> Audio::samples(const SoundPtr& sound) {
    if (!sound || sound->disposed()) return {};
    if (!sound->track_) return {sound->chunk_->abuf, sound->chunk_->abuf + sound->chunk_->alen};
    const std::lock_guard<std::mutex> hold(mixLock());
    Sound::Track& track = *sound->track_;
    track.decodeTo(track.total);
    if (!track.pcm) return {};
    return {track.pcm.get(), track.pcm.get() + track.total};
}

double Audio::decodedMs(const SoundPtr& sound) const {
    if (!sound || sound->disposed()) return 0;
    if (!sound->track_) return sound->durationMs_;
    const std::lock_guard<std::mutex> hold(mixLock());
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
        if (!open_ || !busy(ch)) return false;
        halt(ch);
        finish(ch, false);
        return true;
    });
    record("stop " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::pause(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_) return false;
        const std::lock_guard<std::mutex> hold(mixLock());
        Voice& v = voices_[static_cast<std::size_t>(ch - 1)];
        if (!v.active || v.paused) return false;
        v.paused = true;
        return true;
    });
    record("pause " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::resume(int channel) {
    const int n = forChannels(channel, [this](int ch) {
        if (!open_) return false;
        const std::lock_guard<std::mutex> hold(mixLock());
        Voice& v = voices_[static_cast<std::size_t>(ch - 1)];
        if (!v.active || !v.paused) return false;
        v.paused = false;
        return true;
    });
    record("resume " + std::to_string(channel) + " -> " + std::to_string(n));
    return n;
}

int Audio::rewind(const SoundPtr& sound) {
    int n = 0;
    if (open_ && sound && !sound->disposed()) {
        for (int ch = 1; ch <= kChannels; ++ch) {
            const Channel& c = at(ch);
            if (c.sound != sound) continue;
            // From its beginning with the loops it was started with, paused or not as it was.
            const std::lock_guard<std::mutex> hold(mixLock());
            Voice& v = voices_[static_cast<std::size_t>(ch - 1)];
            if (!v.active) continue;
            v.position = 0;
            v.loops = c.loops;
            v.framesLeft = -1;
            ++n;
        }
    }
    record("rewind " + (sound ? sound->path_ : std::string("nil")) + " -> " + std::to_string(n));
    return n;
}

bool Audio::isPlaying(int channel) const {
    if (!open_ || !valid(channel)) return false;
    const std::lock_guard<std::mutex> hold(mixLock());
    const Voice& v = voices_[static_cast<std::size_t>(channel - 1)];
    return v.active && !v.paused;
}

bool Audio::isPaused(int channel) const {
    if (!open_ || !valid(channel)) return false;
    const std::lock_guard<std::mutex> hold(mixLock());
    const Voice& v = voices_[static_cast<std::size_t>(channel - 1)];
    return v.active && v.paused;
}

SoundPtr Audio::soundOn(int channel) const {
    if (!open_ || !valid(channel) || !busy(channel)) return nullptr;
    return at(channel).sound;
}

void Audio::apply(int channel) {
    if (!open_) return;
    const Channel& c = at(channel);
    const double level = std::clamp(std::min(c.volume, c.max) * master_ / kVolumeHeadroom, 0.0, 1.0);
    const std::lock_guard<std::mutex> hold(mixLock());
    voices_[static_cast<std::size_t>(channel - 1)].level =
        static_cast<int>(std::lround(level * MIX_MAX_VOLUME));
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
    const std::lock_guard<std::mutex> hold(mixLock());
    return voices_[static_cast<std::size_t>(channel - 1)].level / static_cast<double>(MIX_MAX_VOLUME);
}

int Audio::fade(int channel, double ms, double volume) {
    volume = std::max(0.0, volume);
    const double now = clock_.nowMs();
    const int n = forChannels(channel, [&](int ch) {
        if (!open_ || !busy(ch)) return false;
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
        if (!open_ || !busy(ch)) return false;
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
        mixUntil(nowMs);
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
            if (c.sound && !busy(ch)) finish(ch, true);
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
