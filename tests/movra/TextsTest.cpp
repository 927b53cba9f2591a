/*
 * Starts the studio with whole settings, with a language that has no text file, and with a
 * settings file that is not JSON, and checks the texts shown and the errors reported. Reports go
 * out as HTTP requests, which the fixture records, so an empty list means that nothing was
 * reported. Each faulty file is written before start(), because settings and texts are loaded
 * there.
 */
#include "ui/StudioFixture.h"

#include "movra/Movra.h"

#include <QFile>

using TextsTest = StudioFixture;

TEST_F(TextsTest, LookupGivesTheStoredTextOrTheKeyUnderNo) {
    start();
    const UtilLocalText& t = movra()->localText();
    EXPECT_EQ(t.getTekst("wait_text"), "Vent venligst...");
    EXPECT_EQ(t.getTekst("snd_select_header"), "VÆLG LYD");
    EXPECT_EQ(t.getTekst("alert_delete_project"), "Er du sikker på du vil slette filmen?");
    EXPECT_EQ(t.getTekst("server_render_status_error").split('\n').size(), 2);
    EXPECT_EQ(t.getTekst("snd_title_love2"), "2");
    EXPECT_EQ(t.getTekst("missing_key"), "no: missing_key");
    // Looking up a missing key is not an error worth a report: the caller just gets the marked
    // key.
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(TextsTest, ALanguageWithoutAFileShowsEveryKeyAndReportsOnce) {
    writeStorageFile("settings.json",
                     R"({"language":"xx","id":0,"name":"","email":"","login_exipres_date":0})");
    start();
    EXPECT_EQ(movra()->localText().getTekst("wait_text"), "no: wait_text");
    ASSERT_EQ(http.requests().size(), 1u); // the error report goes to the log endpoint
    EXPECT_EQ(http.requests()[0].url.toString(), "http://127.0.0.1:8377/swf_log/register.php");
    EXPECT_TRUE(http.requests()[0].fields.value(0).second.contains("json/text_xx.json"));
}

TEST_F(TextsTest, ABrokenSettingsFileIsReportedAndReplacedByTheDefaults) {
    writeStorageFile("settings.json", "{not json");
    start();
    EXPECT_EQ(movra()->settings().getLanguage(), "da");
    EXPECT_EQ(movra()->localText().getTekst("wait_text"), "Vent venligst...");
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_TRUE(
        http.requests()[0].fields.value(0).second.startsWith("Settings::loadSettings settings.json,"));
    // The broken file began with "{not"; the new one is compact JSON with its keys in sorted
    // order, so "email" comes first.
    EXPECT_TRUE(readStorageFile("settings.json").startsWith("{\"email\""));
}
