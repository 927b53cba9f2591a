#pragma once

#include <QtEndian>

#include <cmath>

// Sample access and the number rules shared by the toolkit's operations.
namespace wave_samples {

inline qint16 read(const char* p) {
    return qFromLittleEndian<qint16>(p);
}
inline void write(char* p, qint16 v) {
    qToLittleEndian<qint16>(v, p);
}

inline int clip(int v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Limited to -32768..32767, then cut toward zero (NaN counts as 0).
inline qint16 clipAndStore(double v) {
    if (!(v == v)) return 0;
    if (v <= -32768.0) return -32768;
    if (v >= 32767.0) return 32767;
    return qint16(v);
}

// Nearest integer, halves toward positive infinity (-2.5 gives -2). A floor by truncation and
// correction: std::floor is a library call on the baseline x86-64 target.
inline qint16 roundHalfUp(double v) {
    const double y = v + 0.5;
    if (!(y > -32768.0 && y < 32768.0)) return clipAndStore(std::floor(y));
    int i = int(y);
    if (double(i) > y) --i;
    return qint16(i > 32767 ? 32767 : i);
}

} // namespace wave_samples
