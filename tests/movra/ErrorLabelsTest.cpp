#include "ui/StudioFixture.h"

#include "movra/Movra.h"

#include <QJsonArray>

// Error reports reach the server's log with the class and operation that failed as their first
// line, so that a report read there points at the code.
class ErrorLabelsTest : public StudioFixture {
protected:
    // The label of every report posted to the log endpoint so far: its first line up to the
    // comma before the message.
    QStringList postedLabels() {
        QStringList labels;
        for (const auto& request : http.requests())
            for (const auto& field : request.fields)
                if (field.first == "message") labels << field.second.section('\n', 0, 0).section(',', 0, 0);
        return labels;
    }
};

TEST_F(ErrorLabelsTest, StoredFilesThatCannotBeReadAreReportedByTheirOwner) {
    writeStorageFile("projects.json", R"([{"id":1,"title":"Vores film","timeline":[1,2)");
    startToIntro();
    const int id = movra()->projectStore().createNewProject();
    writeStorageFile("project" + QString::number(id) + "/audiorecording.wav",
                     QByteArray("RIFF\x10\0\0\0WAVEjunk", 16));
    movra()->projectStore().selectProject(id);
    frames(3 + 3 * 12 + 4);
    ASSERT_TRUE(movra()->projectStore().addNewImageID(1));
    movra()->soundTracks().mixSoundTracks();

    const QStringList labels = postedLabels();
    const QStringList expected = {
        "ProjectStore::openProjects projects.json",
        "SoundTracks::recordingSampleData project" + QString::number(id) + "/audiorecording.wav",
    };
    for (const QString& label : expected)
        EXPECT_TRUE(labels.contains(label)) << label.toStdString() << " in\n"
                                            << labels.join('\n').toStdString();
    for (const QString& label : labels)
        EXPECT_FALSE(label.startsWith("Movra::")) << label.toStdString();
}
