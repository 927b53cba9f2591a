#pragma once

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>
#include <vector>

// Sample data from and to lists of 16-bit samples, for the toolkit's tests.
namespace wave_test {

inline QByteArray samples(const std::vector<int>& values) {
    QByteArray out(qsizetype(values.size()) * 2, Qt::Uninitialized);
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<qint16>(qint16(values[i]), out.data() + 2 * i);
    return out;
}

inline std::vector<int> values(const QByteArray& data) {
    std::vector<int> out(size_t(data.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint16>(data.constData() + 2 * i);
    return out;
}

// n samples counting up from `first`.
inline QByteArray ramp(int n, int first = 1) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = first + i;
    return samples(v);
}

inline QByteArray le32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

inline QByteArray le16(quint16 v) {
    QByteArray b(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

// A chunk: id, size, content (and the pad byte after odd content).
inline QByteArray chunk(const char* id, const QByteArray& content) {
    QByteArray c = QByteArray(id, 4) + le32(quint32(content.size())) + content;
    if (content.size() % 2) c += '\0';
    return c;
}

inline QByteArray fmtContent(int channels, int rate, int bits) {
    return le16(1) + le16(quint16(channels)) + le32(quint32(rate)) +
           le32(quint32(rate * channels * (bits / 8))) + le16(quint16(channels * (bits / 8))) +
           le16(quint16(bits));
}

} // namespace wave_test
