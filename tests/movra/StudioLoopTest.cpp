#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraIntro.h"
#include "movra/MovraMenu.h"
#include "movra/MovraProjects.h"
#include "movra/MovraQuickFPS.h"
#include "movra/MovraQuickTitle.h"
#include "movra/MovraRemindCapture.h"
#include "platform/JpegCodec.h"
#include "platform/Picture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

// A child's whole first session, through the pointer and the keyboard only: a new film from the
// start page, five frames captured, the film played with its music, a slower frame rate, and the
// film renamed and deleted on the projects screen.
class StudioLoopTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        platform.sound = &output;
        startToIntro();
    }

    MovraMenu* menu() { return movra()->mcMenu; }
    MovraImagePlayer* player() { return movra()->mcImagePlayer; }
    MovraQuickTitle* dialog() { return movra()->mcQuickTitle; }
    bool idle() {
        return !menu()->gliding() && !menu()->dragging() && !movra()->framePause().pending() &&
               !movra()->waitOverlay().shown() && !movra()->loadQueue().loading();
    }
    void settle() {
        ASSERT_TRUE(framesUntil([this] { return idle(); }, 600));
    }
    QString fieldText() { return dialog()->text(); }
    void retype(const QString& text) {
        while (!fieldText().isEmpty())
            typeKey(Qt::Key_Backspace);
        type(text);
    }
    // A finger that pulls the docked panel up from near the bottom edge and lets go.
    void pullMenuUp() {
        QPointF p(512, 540);
        press(p);
        for (int i = 0; i < 8; ++i) {
            frames(1);
            p.ry() -= 45;
            movra()->pointer().move(p);
        }
        frames(1);
        release(p);
        settle();
    }
    QJsonObject storedProject(int id) {
        for (const QJsonValue& v : QJsonDocument::fromJson(readStorageFile("projects.json")).array())
            if (v.toObject().value("id").toInt() == id) return v.toObject();
        return {};
    }
    int currentId() {
        const int i = movra()->projectStore().currentProjectIndex();
        return i < 0 ? 0 : movra()->projectStore().getProjects().at(i).toObject().value("id").toInt();
    }

    SoundTestOutput output;
    JpegCodec codec;
};

TEST_F(StudioLoopTest, MakePlayRetimeRenameAndDeleteAFilm) {
    // The start page: a new film, titled in the dialog.
    tap(movra()->mcIntro->btnAddProject);
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(fieldText(), "animation");
    retype(QString::fromUtf8("Klodsen Ø!"));
    EXPECT_EQ(fieldText(), QString::fromUtf8("Klodsen Ø"));
    tap(dialog()->btnOK);
    ASSERT_TRUE(framesUntil([this] { return movra()->currentPage() == Movra::Page::App && idle(); }, 600));
    const int id = currentId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(storedProject(id).value("title").toString(), QString::fromUtf8("Klodsen Ø"));
    EXPECT_TRUE(menu()->onStage());

    // Roll the menu out; five taps on the screen are five frames.
    tap(menu()->btnRollOutMenu);
    settle();
    ASSERT_TRUE(menu()->isDocked());
    EXPECT_TRUE(movra()->mcCaptureReminder->menuDocked()); // the reminder hears of it
    for (int i = 0; i < 5; ++i) {
        frames(30); // a child takes a moment to move the figure
        tap(movra());
        settle();
    }
    waitForStorage();
    const QString folder = "project" + QString::number(id) + "/";
    const QJsonArray timeline = storedProject(id).value("timeline").toArray();
    ASSERT_EQ(timeline.size(), 5);
    std::vector<QImage> stored;
    for (const QJsonValue& v : timeline) {
        const QString n = QString::number(v.toInt());
        const QImage frame = codec.decode(readStorageFile(folder + "img" + n + ".jpg"));
        EXPECT_EQ(frame.size(), QSize(1024, 576)) << n.toStdString();
        EXPECT_EQ(codec.decode(readStorageFile(folder + "thmb" + n + ".jpg")).size(), QSize(160, 90));
        stored.push_back(frame);
    }
    // The test-pattern camera moves on between taps: every frame is its own picture.
    for (size_t i = 1; i < stored.size(); ++i)
        EXPECT_NE(stored[i], stored[i - 1]) << i;

    // Music for the film from the picker.
    pullMenuUp();
    ASSERT_TRUE(menu()->onStage());
    tap(menu()->btnSelectSoundBG);
    tap(view("soundChoice156"));
    tap(view("soundOk"));
    settle();
    EXPECT_EQ(storedProject(id).value("bgtrackID").toInt(), 156);

    // Play: the pictures wait for the sound, then come one per tick, in order.
    tap(menu()->btnPlay);
    ASSERT_TRUE(framesUntil([this] { return output.generatedPlays == 1; }, 600));
    EXPECT_FALSE(player()->playing());
    EXPECT_EQ(player()->replayIndex, 0);
    output.pull(); // the output asks for its first samples
    std::vector<int> shownAtTick;
    int lastIndex = -1;
    while (player()->isVisible() && shownAtTick.size() < 10) {
        if (player()->replayIndex != lastIndex && player()->playing()) {
            lastIndex = player()->replayIndex;
            const QImage shown = player()->imageBitmap ? player()->imageBitmap->image() : QImage();
            int which = -1;
            for (size_t k = 0; k < stored.size(); ++k)
                if (shown == stored[k]) which = int(k);
            shownAtTick.push_back(which);
        }
        frames(1);
        output.pull();
    }
    EXPECT_EQ(shownAtTick, (std::vector<int>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(framesUntil([this] { return !player()->isVisible(); }, 100));
    EXPECT_EQ(menu()->mode(), "ready");
    EXPECT_FALSE(output.generatedChannel->isPlaying());

    // Slower: 6 frames per second, stored.
    tap(menu()->mcQuickFPS->btnSlower);
    EXPECT_EQ(storedProject(id).value("fps").toInt(), 6);
    EXPECT_EQ(movra()->timing().FPS(), 6);
    EXPECT_EQ(movra()->timing().MSF(), 167);

    // The projects screen: rename the film, then delete it.
    tap(menu()->btnProjects);
    ASSERT_TRUE(framesUntil([this] { return !movra()->loadQueue().loading(); }, 300));
    MovraProjects* projects = movra()->mcProjects;
    ASSERT_TRUE(projects->isVisible());
    auto row = [&] { return buttonWith(projects->mcContent, id); };
    tap(row());
    tap(projects->btnTitle);
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(fieldText(), QString::fromUtf8("Klodsen Ø"));
    retype(QString::fromUtf8("Æblet på månen"));
    tap(dialog()->btnOK);
    EXPECT_EQ(storedProject(id).value("title").toString(), QString::fromUtf8("Æblet på månen"));
    EXPECT_EQ(storedProject(id).value("timeline").toArray().size(), 5);

    settle();
    tap(row());
    ASSERT_GE(projects->selectedI, 0);
    ASSERT_TRUE(projects->btnDelete->isVisible());
    tap(projects->btnDelete);
    ASSERT_TRUE(movra()->alertOverlay().shown());
    tap(alertOkButton());
    settle();
    EXPECT_FALSE(QDir(storageDir + "/" + folder).exists());
    // It was the only film: the store made a fresh one in its place.
    const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_NE(list.at(0).toObject().value("title").toString(), QString::fromUtf8("Æblet på månen"));
    EXPECT_TRUE(list.at(0).toObject().value("timeline").toArray().isEmpty());
    tap(projects->btnCancel);
    settle();
    EXPECT_FALSE(projects->isVisible());
    // The fresh film is open in the studio.
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_EQ(currentId(), list.at(0).toObject().value("id").toInt());
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 0);
}
