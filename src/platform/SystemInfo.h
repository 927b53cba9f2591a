#pragma once

#include <QString>

// Facts about the system and the runtime, for the debug console, the log posts and the
// disk-space check.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // The operating system, e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
    virtual QString osText() const = 0;
    // The runtime's version, e.g. "Qt 6.4.2".
    virtual QString runtimeVersion() const = 0;
    // The kind of runtime, e.g. "Desktop" or "Mobile".
    virtual QString runtimeKind() const = 0;
    // The system language as a lowercase code, e.g. "da".
    virtual QString language() const = 0;
    // Whether this is a debugging build.
    virtual bool isDebugBuild() const = 0;
    // Bytes of heap in use by the application.
    virtual qint64 memoryInUse() const = 0;
    // Bytes resident for the whole process.
    virtual qint64 processMemory() const = 0;
    // Bytes of memory the system can still hand out.
    virtual qint64 freeMemory() const = 0;
    // Bytes free for the application on the volume that holds path; 0 when it cannot be read.
    virtual qint64 freeDiskSpace(const QString& path) const = 0;
};

// The running system: QSysInfo, QLocale, glibc's heap statistics, /proc and statvfs.
class QtSystemInfo : public SystemInfo {
public:
    QString osText() const override;
    QString runtimeVersion() const override;
    QString runtimeKind() const override;
    QString language() const override;
    bool isDebugBuild() const override;
    qint64 memoryInUse() const override;
    qint64 processMemory() const override;
    qint64 freeMemory() const override;
    qint64 freeDiskSpace(const QString& path) const override;
};
