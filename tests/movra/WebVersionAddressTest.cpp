/*
 * Checks that the server export texts send users to the web version of whichever server is
 * configured. The first test runs both Danish texts through WebVersionAddress for several bases.
 * The fixture tests go through the studio instead: startOn sets the base and starts it, then
 * exportInfo makes a one-frame film, clicks the export and returns the text on screen.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/WaitOverlay.h"
#include "movra/Movra.h"
#include "movra/MovraExportServer.h"
#include "movra/MovraMenu.h"
#include "movra/WebVersionAddress.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QJsonObject languageFile() {
    QFile file(QStringLiteral(VIDORA_ASSETS_DIR "/json/text_da.json"));
    // A file that does not open gives an empty object, whose values read as empty strings; the
    // first test asserts against those before comparing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

TEST(WebVersionAddress, TheExportTextsNameTheWebVersionOfTheConfiguredServer) {
    const QJsonObject texts = languageFile();
    const QString info1 = texts.value("server_export_info1").toString();
    const QString info2 = texts.value("server_export_info2").toString();
    ASSERT_FALSE(info1.isEmpty());
    ASSERT_FALSE(info2.isEmpty());
    struct Case {
        QString base;
        QString web;
    };
    // A trailing slash on the base must not double up, and a port or path must survive:
    // ".../studie/" becomes ".../studie/vidora".
    const Case cases[] = {
        {"https://www.example.org", "https://www.example.org/vidora"},
        {"https://www.example.org/", "https://www.example.org/vidora"},
        {"http://127.0.0.1:8377", "http://127.0.0.1:8377/vidora"},
        {"https://skole.example.net/studie/", "https://skole.example.net/studie/vidora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        EXPECT_EQ(WebVersionAddress::of(c.base), c.web);
        EXPECT_EQ(WebVersionAddress::filmPage(c.base), c.web + "/film");
        const QString named2 = WebVersionAddress::inText(info2, c.base);
        EXPECT_EQ(named2, "Nu kan du finde filmen på en computer. Gå ind på " + c.web +
                              ", og find den i listen over dine filmprojekter.");
        const QString named1 = WebVersionAddress::inText(info1, c.base);
        EXPECT_TRUE(named1.endsWith("5) Gå ind på " + c.web +
                                    " på en computer, og find filmen i listen over dine "
                                    "filmprojekter."))
            << named1.toStdString();
        // The language file already names this address, so both spellings of that base must leave
        // the texts unchanged.
        if (c.web == "https://www.example.org/vidora") {
            EXPECT_EQ(named1, info1);
            EXPECT_EQ(named2, info2);
        }
    }
}

// The export screen of a film with one frame, on a studio configured with a server base.
class ServerAddressTest : public StudioFixture {
protected:
    void startOn(const QString& base) {
        // Set before the start, so the studio comes up with this base.
        platform.serverBase = base;
        startToIntro();
    }
    QString exportInfo() {
        movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
        // EXPECT, since gtest's ASSERT needs a function returning void; a wait that runs out of
        // its 300 frames is recorded and the steps go on.
        EXPECT_TRUE(framesUntil(
            [this] { return movra()->currentPage() == Movra::Page::App && !movra()->waitOverlay().shown(); },
            300));
        QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
        frame.fill(Qt::darkGreen);
        // The id comes first, the thumbnail and full picture are saved under it, and only then
        // does it join the film.
        const int id = movra()->projectStore().getNewImgID();
        EXPECT_TRUE(movra()->projectStore().saveJpegs(id, frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT),
                                                      frame));
        EXPECT_TRUE(movra()->projectStore().addNewImageID(id));
        movra()->mcMenu->clickServerExport();
        EXPECT_TRUE(movra()->mcExport->isVisible());
        return movra()->mcExport->infoText();
    }
};

TEST_F(ServerAddressTest, OnThePublicServerTheExportScreenReadsAsTheLanguageFile) {
    startOn("https://www.example.org");
    EXPECT_EQ(exportInfo(), languageFile().value("server_export_info1").toString());
}

TEST_F(ServerAddressTest, OnAnotherServerTheExportScreenNamesItsWebVersion) {
    startOn("http://10.0.0.7:8377");
    const QString info = exportInfo();
    EXPECT_TRUE(info.contains("Gå ind på http://10.0.0.7:8377/vidora på en computer")) << info.toStdString();
    // Finding the new address alone would not rule out the language file's own address remaining
    // elsewhere in the text.
    EXPECT_FALSE(info.contains("example.org")) << info.toStdString();
}
