/*
 * Stands in for the real system facts with values a test can set. Each getter returns its stored
 * field unchanged, so code under test sees the same facts on any machine until a setter changes
 * them.
 */
#pragma once

#include "platform/SystemInfo.h"

// Settable facts for tests; remembers the last path asked about.
class FakeSystemInfo : public SystemInfo {
public:
    QString osText() const override { return m_osText; }
    QString runtimeVersion() const override { return m_runtimeVersion; }
    QString runtimeKind() const override { return m_runtimeKind; }
    QString language() const override { return m_language; }
    bool isDebugBuild() const override { return m_debugBuild; }
    qint64 memoryInUse() const override { return m_memoryInUse; }
    qint64 processMemory() const override { return m_processMemory; }
    qint64 freeMemory() const override { return m_freeMemory; }
    // The path does not affect the answer; it is kept for lastDiskSpacePath().
    qint64 freeDiskSpace(const QString& path) const override;

    void setOsText(const QString& text) { m_osText = text; }
    void setRuntimeVersion(const QString& version) { m_runtimeVersion = version; }
    void setRuntimeKind(const QString& kind) { m_runtimeKind = kind; }
    void setLanguage(const QString& code) { m_language = code; }
    void setDebugBuild(bool debug) { m_debugBuild = debug; }
    void setMemoryInUse(qint64 bytes) { m_memoryInUse = bytes; }
    void setProcessMemory(qint64 bytes) { m_processMemory = bytes; }
    void setFreeMemory(qint64 bytes) { m_freeMemory = bytes; }
    void setFreeDiskSpace(qint64 bytes) { m_freeDiskSpace = bytes; }
    // Empty until the first disk space query; the reference shows the newest path after each later
    // one.
    const QString& lastDiskSpacePath() const { return m_lastDiskSpacePath; }

private:
    QString m_osText = "Test OS 1.0";
    QString m_runtimeVersion = "Qt 6.4.2";
    QString m_runtimeKind = "Desktop";
    QString m_language = "da";
    bool m_debugBuild = false;
    qint64 m_memoryInUse = 12'345'678;
    qint64 m_processMemory = 45'678'901;
    qint64 m_freeMemory = 1'000'000'000;
    // The default is above 4294967295, so it does not fit in 32 bits.
    qint64 m_freeDiskSpace = 10'000'000'000;
    // Mutable because the const freeDiskSpace() writes it.
    mutable QString m_lastDiskSpacePath;
};
