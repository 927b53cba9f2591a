// libFuzzer harness for the WAV parser: any bytes either fail with WaveError or decode to a
// record whose samples survive an encode and a second parse unchanged.

#include "model/Wave.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray buffer(reinterpret_cast<const char*>(bytes), qsizetype(size));
    try {
        const DecodedWave decoded = Wave::extractFromWave(buffer);
        const QByteArray again = Wave::encode(decoded.data, decoded.chn, decoded.bit, decoded.rate);
        const DecodedWave second = Wave::extractFromWave(again);
        if (second.data != decoded.data || second.chn != qint16(decoded.chn) ||
            second.bit != qint16(decoded.bit))
            std::abort();
    } catch (const WaveError&) {
        // A refused buffer is an answer too.
    }
    return 0;
}
