/*
 * Checks what the title dialog lets into its field, what it hands to its callback and where the
 * keyboard types. open() passes a callback that appends to outcomes, so tests can check the number
 * of calls as well as the values. Closing by OK, Enter or Cancel calls the callback once, while
 * opening again before that replaces it uncalled. Typed characters are filtered, but a title given
 * by the program is not; the last test checks the filter on its own.
 */
#include "ui/StudioFixture.h"

#include "global/ButtonTouch.h"
#include "model/TitleFilter.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "movra/MovraQuickTitle.h"
#include "platform/Clip.h"

#include <QQuickWindow>
#include <QString>

#include <vector>

// The title dialog on the start page, typed into through the window as a keyboard types.
class QuickTitleTest : public StudioFixture {
protected:
    // One call of the callback: the field's text, and true for OK or Enter, false for Cancel.
    struct Outcome {
        QString text;
        bool accepted;
    };

    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
    }
    MovraQuickTitle* dialog() { return movra()->mcQuickTitle; }
    void open(const QString& title) {
        dialog()->openQuickTitle(title, [this](const QString& text, bool accepted) {
            outcomes.push_back({text, accepted});
        });
    }

    // The keyboard types into a text input of the dialog.
    bool typingInDialog() {
        // Null when nothing in the window has the focus.
        QQuickItem* focused = dialog()->window()->activeFocusItem();
        // The class is matched by name because Qt has no public header for it. The ancestor check
        // rules out a text input elsewhere in the window.
        return focused && focused->inherits("QQuickTextInput") && dialog()->isAncestorOf(focused);
    }

    std::vector<Outcome> outcomes;
};

TEST_F(QuickTitleTest, OpensModalWithItsHeadingAndTheGivenTitle) {
    EXPECT_FALSE(dialog()->isVisible());
    open("animation");
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    EXPECT_TRUE(shownTexts(dialog()).contains("FILM TITEL"));
    EXPECT_EQ(dialog()->text(), "animation");
    EXPECT_TRUE(typingInDialog());
    tap(dialog()->btnOK);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(dialog()->btnOK->state(), ButtonTouch::INACTIVE);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].text, "animation");
    EXPECT_TRUE(outcomes[0].accepted);
}

TEST_F(QuickTitleTest, TypedCharactersOutsideTheTitleRuleNeverEnterTheField) {
    struct Case {
        QString typed;
        QString field;
    };
    // A refused character is dropped and the rest kept: "Kat-2.0" gives "Kat20". Being a letter is
    // not enough, as "é" is refused while "ü" and "Æ" pass.
    const Case cases[] = {
        {"!", ""},
        {"-", ""},
        {".", ""},
        {"é#'?,_/", ""},
        {"Æ", "Æ"},
        {"ü", "ü"},
        {"0123456789", "0123456789"},
        {"  ", "  "},
        {"Min film!", "Min film"},
        {"Kat-2.0", "Kat20"},
        {"æøåÆØÅäöüÄÖÜ", "æøåÆØÅäöüÄÖÜ"},
        {"AZaz09", "AZaz09"},
    };
    for (const Case& c : cases) {
        open("");
        type(c.typed);
        EXPECT_EQ(dialog()->text(), c.field) << c.typed.toStdString();
        tap(dialog()->btnOK);
        ASSERT_FALSE(outcomes.empty());
        // outcomes grows by one each round, so the latest entry belongs to this case.
        EXPECT_EQ(outcomes.back().text, c.field) << c.typed.toStdString();
    }
}

TEST_F(QuickTitleTest, TypingStopsAtTheLongestTitle) {
    open("");
    type(QString(TitleFilter::MAX_LENGTH + 5, 'a'));
    EXPECT_EQ(dialog()->text(), QString(TitleFilter::MAX_LENGTH, 'a'));
    // Frees one place in the full field, so of "bc" only the "b" fits.
    typeKey(Qt::Key_Backspace);
    type("bc");
    EXPECT_EQ(dialog()->text(), QString(TitleFilter::MAX_LENGTH - 1, 'a') + "b");
}

TEST_F(QuickTitleTest, TheProgramsTitleIsKeptWholeAndTypingAfterItFollowsTheRule) {
    const QString longTitle = QString(TitleFilter::MAX_LENGTH + 10, 'x');
    open(longTitle);
    EXPECT_EQ(dialog()->text(), longTitle);
    type("y");
    EXPECT_EQ(dialog()->text(), longTitle); // no longer than it was
    // Deleting works above the limit too, and takes off one character without cutting the title
    // down to the limit.
    typeKey(Qt::Key_Backspace);
    EXPECT_EQ(dialog()->text(), longTitle.left(longTitle.size() - 1));

    open("Bob's film!");
    EXPECT_EQ(dialog()->text(), "Bob's film!");
    // "!" and "-" are dropped, the space and the "2" are added; the "!" already in the title
    // stays.
    type("!- 2");
    EXPECT_EQ(dialog()->text(), "Bob's film! 2");
}

TEST_F(QuickTitleTest, CancelAfterEditingHandsTheEditedTextWithFalse) {
    open("animation");
    typeKey(Qt::Key_Backspace);
    typeKey(Qt::Key_Backspace);
    type("er 3");
    tap(dialog()->btnCancel);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(dialog()->btnCancel->state(), ButtonTouch::INACTIVE);
    ASSERT_EQ(outcomes.size(), 1u);
    // "animation" less two letters is "animati", and "er 3" follows. The edited text is handed
    // over even on Cancel, so the caller must look at the flag.
    EXPECT_EQ(outcomes[0].text, "animatier 3");
    EXPECT_FALSE(outcomes[0].accepted);
}

TEST_F(QuickTitleTest, ASecondOpeningReplacesTextAndCallback) {
    int firstCalls = 0;
    dialog()->openQuickTitle("first", [&](const QString&, bool) { ++firstCalls; });
    type("x");
    open("second");
    EXPECT_EQ(dialog()->text(), "second");
    // Refused by the field, so the text handed over is still "second".
    type("!");
    typeKey(Qt::Key_Return); // Enter acts as OK
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(firstCalls, 0);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].text, "second");
    EXPECT_TRUE(outcomes[0].accepted);
    // Nothing is pending any more: a stray Enter calls nobody.
    typeKey(Qt::Key_Return);
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(QuickTitleTest, OpeningAgainWithTheSameTitleDropsWhatWasTypedAndTypesAtItsEnd) {
    open("abc");
    // Puts the cursor before the "c", so the "x" lands inside the text.
    typeKey(Qt::Key_Left);
    type("x");
    EXPECT_EQ(dialog()->text(), "abxc");
    tap(dialog()->btnCancel);
    // The closed dialog gives up the keyboard, and the next opening has to take it back.
    EXPECT_FALSE(typingInDialog());
    open("abc");
    EXPECT_EQ(dialog()->text(), "abc");
    EXPECT_TRUE(typingInDialog());
    type("d");
    EXPECT_EQ(dialog()->text(), "abcd");
    // Open again while open, the cursor moved away from the end.
    typeKey(Qt::Key_Home);
    // Same text as in the field, yet the cursor must go back to the end, or "e" would land in
    // front.
    open("abcd");
    type("e");
    EXPECT_EQ(dialog()->text(), "abcde");
    // Only the Cancel has reported; the dialog is still open, and reopening it called nobody.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].text, "abxc");
}

TEST_F(QuickTitleTest, TouchesBehindTheDialogReachNothing) {
    open("animation");
    // The tap lands where the button is, under the open dialog. The frames after it give a page
    // change time to show.
    tap(movra()->mcIntro->btnInspiration);
    frames(30);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Intro);
    EXPECT_TRUE(dialog()->isVisible());
}

TEST(TitleFilterTest, CleaningKeepsOnlyTypeableCharacters) {
    // The dash goes but the spaces on both sides of it stay, which leaves two in a row.
    EXPECT_EQ(TitleFilter::clean("Søren's \"film\" #2 — ÆØÅ äöü!"), "Sørens film 2  ÆØÅ äöü");
    EXPECT_TRUE(TitleFilter::isClean("animation 12"));
    // A tab is not accepted, although a space is.
    EXPECT_FALSE(TitleFilter::isClean("a\tb"));
    EXPECT_EQ(TitleFilter::clean(""), "");
}
