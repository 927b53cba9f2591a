/*
 * Checks the Danish text file on three levels: its raw bytes are plain UTF-8, its JSON is one
 * object of non-empty strings with no key lost, and chosen keys carry their exact wording. The
 * fixture resolves a fresh storage folder beside the assets folder, and the raw bytes and the
 * parsed table both come through the one FilesReadWrite built on it. Adding or removing a text
 * changes the expected count, and rewording a listed text changes its case.
 */
#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"

#include "model/FilesReadWrite.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// The shipped Danish language file, read as the application reads it.
class LanguageFileTest : public ::testing::Test {
protected:
    LanguageFileTest()
        : roots(StorageRoots::resolve(vidora::test::freshDir("storage"), VIDORA_ASSETS_DIR)),
          files(roots, systemInfo) {}

    // A parse error fails the test without stopping it: the object is then empty, so the lookups
    // that follow fail as well.
    QJsonObject table() const {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(
            files.readTextFile(FilesReadWrite::APP_DIRECTORY, "json/text_da.json").toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << qPrintable(error.errorString());
        return doc.object();
    }

    // files is built from roots and systemInfo, so it has to stay declared after both.
    StorageRoots roots;
    FakeSystemInfo systemInfo;
    FilesReadWrite files;
};

} // namespace

TEST_F(LanguageFileTest, IsValidUtf8WithoutByteOrderMark) {
    const std::optional<QByteArray> bytes =
        files.readBinFile(FilesReadWrite::APP_DIRECTORY, "json/text_da.json");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(bytes->startsWith("\xEF\xBB\xBF"));
    // Stateless makes a sequence cut off at the end of the file an error, where a stateful decoder
    // would wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs on conversion to QString; with auto here, hasError would be asked before
    // anything was decoded.
    const QString text = decoder(*bytes);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    // Danish letters come out exactly as stored.
    EXPECT_EQ(text.toUtf8(), *bytes);
}

TEST_F(LanguageFileTest, HoldsEveryKeyOnceWithTextValues) {
    // The raw bytes are needed to count the pairs as written. The count holds while each pair has
    // exactly one space after its colon.
    const QByteArray bytes = *files.readBinFile(FilesReadWrite::APP_DIRECTORY, "json/text_da.json");
    const QJsonObject texts = table();
    EXPECT_EQ(texts.size(), 126);
    // A duplicated key would silently collapse into one member.
    EXPECT_EQ(bytes.count("\": \""), texts.size());
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        EXPECT_TRUE(it.value().isString()) << qPrintable(it.key());
        EXPECT_FALSE(it.value().toString().isEmpty()) << qPrintable(it.key());
    }
}

TEST_F(LanguageFileTest, TextsAsTheScreensShowThem) {
    const QJsonObject texts = table();
    struct Case {
        const char* key;
        QString text;
    };
    const std::vector<Case> cases = {
        {"wait_text", "Vent venligst..."},
        {"alert_max_frames", "Maximum længde på din film er nået!"},
        {"snd_select_header", "VÆLG LYD"},
        {"alert_login_usernotfound", "Kunne ikke finde brugeren! Prøv venligst igen."},
        {"server_render_status_error", "Der opstod en fejl!\nPrøv igen senere."},
        {"server_export_status_error", "Der opstod en fejl!\nPrøv igen senere."},
        {"snd_title_none", "ingen lyd"},
        {"snd_title_love2", "2"},
        {"snd_title_atmosphere5", "5"},
        {"server_export_soundtitle", "app animation rec"},
        {"projects_header", "DINE FILM"},
        {"projects_frames", " billeder"},
        {"projects_frame", " billede"},
        {"quicktitle_header", "FILM TITEL"},
        {"project_default_title", "animation"},
        {"btn_projects_open", "ÅBN FILMEN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts.value(c.key).toString(), c.text) << c.key;
    EXPECT_EQ(texts.value("server_render_status_error").toString().split('\n').size(), 2);

    // The two export texts name the address of the online version.
    EXPECT_TRUE(texts.value("server_export_info1").toString().contains("https://"));
    EXPECT_TRUE(texts.value("server_export_info2").toString().contains("https://"));
    EXPECT_TRUE(texts.value("login_newuser_txt1").toString().contains("VIDORAs lydbibliotek"));
}
