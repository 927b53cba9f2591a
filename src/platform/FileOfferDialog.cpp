/*
 * Gets a target path for the bytes, from a save dialog or by picking a free name, writes them
 * there through DurableFile and passes the path to the callback. A declined dialog and a caught
 * write failure both reach the callback as an empty path.
 */
#include "FileOfferDialog.h"

#include "DurableFile.h"
#include "StorageError.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileOffer, "vidora.fileoffer")

FileOfferDialog::FileOfferDialog(QString documentsFolder, std::function<void(const QString&)> done)
    : m_folder(std::move(documentsFolder)), m_done(std::move(done)) {}

QString FileOfferDialog::freeName(const QString& folder, const QString& name) {
    const QFileInfo info(name);
    QString candidate = QDir(folder).filePath(name);
    // Numbering starts at 2: with test.wav and test-2.wav present the loop stops at test-3.wav.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QDir(folder).filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return candidate;
}

void FileOfferDialog::offer(const QString& suggestedName, const QByteArray& bytes) {
    QString path;
    // The cast gives null for a plain QCoreApplication or QGuiApplication, neither of which can
    // show widgets.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        path = QFileDialog::getSaveFileName(nullptr, QString(), QDir(m_folder).filePath(suggestedName));
    else
        path = freeName(m_folder, suggestedName);
    if (!path.isEmpty()) {
        try {
            DurableFile::createFolders(QFileInfo(path).absolutePath());
            DurableFile::write(path, bytes);
        } catch (const StorageError& e) {
            qCWarning(lcFileOffer) << "could not write" << path << e.what();
            path.clear();
        }
    }
    if (m_done) m_done(path);
}
