/*
 * Line feeds, bare carriage returns and non-ASCII letters must come back unchanged, and setting a
 * null string must leave empty text.
 */
#include "core/TestApp.h"

#include "platform/Clipboard.h"

#include <gtest/gtest.h>

TEST(QtClipboard, HoldsTheCopiedTextExactly) {
    vidora::test::ensureApp();
    QtClipboard clipboard;
    const QString text = QStringLiteral("Mem: 12.3 MB\n12/12 FPS\r\rlinje 1\nÆble, øl og å");
    clipboard.setText(text);
    EXPECT_EQ(clipboard.text(), text);
    clipboard.setText(QString());
    EXPECT_EQ(clipboard.text(), QString());
}
