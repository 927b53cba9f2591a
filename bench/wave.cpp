// The WAV toolkit's heavy operations on 90-second stereo buffers (15 876 000 bytes of sample
// data), and the CPU time that replay takes per second of sound.

#include "model/Wave.h"
#include "platform/LibrarySound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr double seconds = 90;

// Makes a sine with noise from a fixed seed, so a build measures the same samples on every run. A
// sample is at most 12000 + 2000 = 14000 in size, well inside qint16, so the cast never wraps.
QByteArray music(double length, unsigned seed) {
    const Wave wave;
    // The result serves as a byte count here: 90 s x 44100 frames x 4 bytes gives 15 876 000. The
    // bytes start uninitialized because the loop below writes them all.
    QByteArray data(qsizetype(wave.getNumFramesAtTime(length)), Qt::Uninitialized);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    auto* s = reinterpret_cast<qint16*>(data.data());
    // Two bytes make one sample, and i runs through both interleaved channels. A full sine takes
    // about 628 samples or 314 frames, a tone of roughly 140 Hz.
    for (qsizetype i = 0; i < data.size() / 2; ++i)
        s[i] = qint16(12000 * std::sin(double(i) * 0.01) + noise(rng));
    return data;
}

// Built on the first call and then shared. Callers that change samples work on a QByteArray copy,
// which detaches on the first write and leaves this one as it was.
const QByteArray& trackA() {
    static const QByteArray a = music(seconds, 1);
    return a;
}
const QByteArray& trackB() {
    static const QByteArray b = music(seconds, 2);
    return b;
}

// Takes the bytes of one pass and is called after the timing loop: ten passes over one track give
// 158 760 000 bytes, from which the library derives the rate.
void setBytes(benchmark::State& state, qsizetype bytes) {
    state.SetBytesProcessed(qint64(state.iterations()) * bytes);
}

void BM_Encode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Wave::encode(trackA()));
    setBytes(state, trackA().size());
}

void BM_ExtractFromWave(benchmark::State& state) {
    const QByteArray wav = Wave::encode(trackA());
    for (auto _ : state)
        benchmark::DoNotOptimize(Wave::extractFromWave(wav));
    setBytes(state, wav.size());
}

// The source holds one float per 16-bit sample, 7 938 000 of them. The rate is counted in 16-bit
// bytes, not in the 31 752 000 bytes of floats, so it can be compared with the other benchmarks.
void BM_ExtractFromSound(benchmark::State& state) {
    std::vector<float> floats(size_t(trackA().size() / 2));
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(std::sin(double(i) * 0.01) * 0.5);
    const LibrarySound sound(QStringLiteral("bench"),
                             std::make_shared<const std::vector<float>>(std::move(floats)));
    const Wave wave;
    QByteArray target;
    for (auto _ : state) {
        wave.extractFromSound(target, sound);
        benchmark::DoNotOptimize(target.data());
    }
    setBytes(state, trackA().size());
}

void BM_LoopToTime(benchmark::State& state) {
    const Wave wave;
    const QByteArray thirty = music(30, 3);
    for (auto _ : state) {
        // This copy only shares the bytes of thirty; the real copying happens once the input is
        // written to and so belongs to the timed work. Without it the second pass would start from
        // an already lengthened input.
        QByteArray input = thirty; // the loop lengthens its input
        benchmark::DoNotOptimize(wave.loopToTime(input, seconds));
    }
    setBytes(state, trackA().size());
}

void BM_SectionFromTime(benchmark::State& state) {
    const Wave wave;
    for (auto _ : state)
        benchmark::DoNotOptimize(wave.sectionFromTime(trackA(), 0, 89.5));
    setBytes(state, trackA().size());
}

void BM_FadeDownWhole(benchmark::State& state) {
    const Wave wave;
    QByteArray data = trackA();
    // Forces the copy before timing starts; otherwise the first fade would pay for detaching from
    // trackA.
    data.detach();
    for (auto _ : state)
        wave.fadeDownAtTime(data, seconds, seconds);
    setBytes(state, data.size());
}

void BM_Merge(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Wave::merge(trackA(), trackB()));
    setBytes(state, 2 * trackA().size());
}

void BM_MergeMultiple3(benchmark::State& state) {
    const QByteArray c = music(seconds, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(Wave::mergeMultiple({trackA(), trackB(), c}));
    setBytes(state, 3 * trackA().size());
}

void BM_MixAtFrame(benchmark::State& state) {
    const Wave wave;
    for (auto _ : state) {
        // A fresh copy in each pass keeps the mixes from piling up in one buffer and leaves trackA
        // unchanged. The first write detaches it, so a pass includes copying 15 876 000 bytes.
        QByteArray data = trackA();
        wave.mixAtFrame(data, trackB(), 0);
        benchmark::DoNotOptimize(data.data());
    }
    setBytes(state, 2 * trackA().size());
}

void BM_ApplyVolume(benchmark::State& state) {
    const Wave wave;
    for (auto _ : state)
        benchmark::DoNotOptimize(wave.applyVolume(trackA(), 0.7));
    setBytes(state, trackA().size());
}

void BM_ApplyPan(benchmark::State& state) {
    const Wave wave;
    for (auto _ : state)
        benchmark::DoNotOptimize(wave.applyPan(trackA(), 0.3, 0.9));
    setBytes(state, trackA().size());
}

void BM_SilenceAtTime(benchmark::State& state) {
    const Wave wave;
    for (auto _ : state) {
        // Starts empty in every pass, so growing the buffer is part of what is measured.
        QByteArray silence;
        wave.silenceAtTime(silence, 0, seconds);
        benchmark::DoNotOptimize(silence.data());
    }
    setBytes(state, trackA().size());
}

// The film mix of a 90-second film: background and recording decoded, cut, faded, merged,
// faded out and encoded.
void BM_FilmMix(benchmark::State& state) {
    const Wave wave;
    const QByteArray background = Wave::encode(trackA());
    const QByteArray recording = Wave::encode(trackB());
    for (auto _ : state) {
        DecodedWave bg = Wave::extractFromWave(background);
        QByteArray bgPart = wave.loopToTime(bg.data, seconds);
        // The 10 ms fade at the end of each part comes before the merge, so neither track breaks
        // off abruptly in the mix; the one-second fade further down then acts on both together.
        wave.fadeDownAtTime(bgPart, seconds, 0.01);
        const DecodedWave rec = Wave::extractFromWave(recording);
        QByteArray recPart = wave.sectionFromTime(rec.data, 0, seconds);
        wave.fadeDownAtTime(recPart, seconds, 0.01);
        QByteArray mixed = Wave::merge(bgPart, recPart);
        wave.fadeDownAtTime(mixed, seconds, 1);
        benchmark::DoNotOptimize(Wave::encode(mixed));
    }
    setBytes(state, 2 * trackA().size());
}

// An output whose generated sound never asks: the benchmark calls the readers itself.
class QuietOutput : public SoundOutput {
    struct Channel : SoundChannel {
        void stop() override {}
        bool isPlaying() const override { return false; }
        qint64 framesPlayed() const override { return 0; }
    };
    struct Sound : GeneratedSound {
        // Drops the reader, so nothing pulls samples besides the loop in the benchmark.
        void setReader(Reader) override {}
        std::shared_ptr<SoundChannel> play() override { return std::make_shared<Channel>(); }
    };

public:
    std::shared_ptr<SoundChannel> play(const LibrarySound&, double) override { return nullptr; }
    std::unique_ptr<GeneratedSound> createGeneratedSound() override { return std::make_unique<Sound>(); }
};

// Replay of the two tracks of a film; "cpu_s_per_sound_s" is the CPU time per second of sound.
void BM_ReplayTwoTracks(benchmark::State& state) {
    // Must be declared before wave, which is given a pointer to it: locals are destroyed in
    // reverse order.
    QuietOutput output;
    Wave wave(2, 16, 44100, &output);
    std::vector<float> block;
    // Two floats per frame. clear() keeps the capacity, so blocks up to this size cause no
    // allocation while timing.
    block.reserve(2 * Wave::multiBlockFrames);
    for (auto _ : state) {
        wave.rePlayMulti({trackA(), trackB()});
        // Reads until a block has fewer than endBlockFrames frames, which ends the replay. That
        // last short block is still generated and timed.
        do {
            block.clear();
            wave.readMultiSound(block);
        } while (block.size() / 2 >= size_t(GeneratedSound::endBlockFrames));
        benchmark::DoNotOptimize(block.data());
    }
    // The library multiplies 90 by the number of passes, divides by the CPU time and inverts the
    // result. A pass of 45 ms therefore shows 0.045 / 90 = 0.0005, and lower is better.
    state.counters["cpu_s_per_sound_s"] = benchmark::Counter(
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReplayOneTrack(benchmark::State& state) {
    QuietOutput output;
    Wave wave(2, 16, 44100, &output);
    std::vector<float> block;
    block.reserve(2 * Wave::singleBlockFrames);
    for (auto _ : state) {
        wave.rePlay(trackA());
        do {
            block.clear();
            wave.readSound(block);
        } while (block.size() / 2 >= size_t(GeneratedSound::endBlockFrames));
        benchmark::DoNotOptimize(block.data());
    }
    // Computed as in BM_ReplayTwoTracks, so the difference between the two counters shows what the
    // second track costs.
    state.counters["cpu_s_per_sound_s"] = benchmark::Counter(
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFromWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFromSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopToTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionFromTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeDownWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeMultiple3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixAtFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyVolume)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyPan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilenceAtTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayOneTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayTwoTracks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
