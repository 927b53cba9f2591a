#pragma once

#include "FileOffer.h"

#include <QString>

#include <functional>

// The desktop's way of handing a file to the user: a save dialog with the suggested name in the
// documents folder. Without a widget application (headless runs) there is no dialog, and the
// file goes into the documents folder under the first free name ("test.wav", "test-2.wav", ...).
// The file is written whole through a temporary file, so a failed write leaves nothing behind.
class FileOfferDialog : public FileOffer {
public:
    // done: the path written, "" when the user declined or the write failed.
    explicit FileOfferDialog(QString documentsFolder,
                             std::function<void(const QString& path)> done = nullptr);
    void offer(const QString& suggestedName, const QByteArray& bytes) override;

    // The first name in folder that is not taken: name, then name with "-2", "-3", ... before
    // its suffix.
    static QString freeName(const QString& folder, const QString& name);

private:
    QString m_folder;
    std::function<void(const QString&)> m_done;
};
