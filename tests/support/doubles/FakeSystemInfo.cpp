/*
 * Records the path asked about and returns the preset figure for any path.
 */
#include "FakeSystemInfo.h"

qint64 FakeSystemInfo::freeDiskSpace(const QString& path) const {
    m_lastDiskSpacePath = path;
    return m_freeDiskSpace;
}
