#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The open film as a value: what its project record and its recording hold. A film with
// projectId 0 is no film (none is open).
struct Film {
    int projectId = 0;
    QString title;
    int fps = 12;
    int track = 0;           // the background track's id, 0 for none
    QByteArray voice;        // the stored voice recording as a WAV file, empty for none
    std::vector<int> frames; // image ids in timeline order

    bool isOpen() const { return projectId != 0; }
    // The position of imageId in the timeline, -1 when it is not there.
    int positionOf(int imageId) const;
    bool operator==(const Film& other) const = default;
};
