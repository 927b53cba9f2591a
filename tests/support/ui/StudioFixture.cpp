/*
 * Drives the whole studio in a test without a display or real devices. SetUp prepares the
 * application, a fresh storage folder and the platform, then start() builds the host on that
 * platform. The stage, input and console helpers reach through the host, so they need start()
 * first. Clock time passes only through frames(), while mouse and key events are delivered to the
 * window at once. The tree searches read the item tree as it stands, so a test runs frames before
 * it looks for a result.
 */
#include "StudioFixture.h"

#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>

void StudioFixture::SetUp() {
    // The application comes first because makePlatform creates the sound engine, which needs it.
    vidora::test::ensureApp();
    storageDir = vidora::test::freshDir("storage");
    platform = makePlatform(storageDir, QStringLiteral(VIDORA_ASSETS_DIR));
}

void StudioFixture::TearDown() {
    // The host goes before the sound engine because the platform it was built on holds only a
    // plain pointer to that engine.
    host.reset();
    sound.reset();
}

void StudioFixture::start() {
    host = std::make_unique<StudioHost>(platform);
    ASSERT_TRUE(host->ok()) << host->error().toStdString();
}

void StudioFixture::startToIntro() {
    start();
    // Bounds the wait at 1000 frames, 17 seconds of manual clock at 17 ms each, so a startup that
    // never completes fails the assertion below instead of hanging.
    for (int i = 0; i < 1000 && !movra()->startupComplete(); ++i)
        frames(1);
    ASSERT_TRUE(movra()->startupComplete());
    frames(36);
}

Movra* StudioFixture::movra() const {
    return host->movra();
}

// Checks pred before each frame and once more at the end, so pred must bear repeated calls. With
// maxFrames 0 it only handles pending events and tests once.
bool StudioFixture::framesUntil(const std::function<bool()>& pred, int maxFrames) {
    QCoreApplication::processEvents();
    for (int i = 0; i < maxFrames && !pred(); ++i) {
        frames(1);
        QCoreApplication::processEvents();
    }
    return pred();
}

void StudioFixture::waitForStorage() {
    movra()->projectStore().settle();
    QCoreApplication::processEvents();
}

namespace {

// In the item tree, where the delegates of lists live too.
QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
    // Depth first, parent before children: when names repeat, the first in tree order wins.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = itemNamed(child, name)) return found;
    return nullptr;
}

} // namespace

QQuickItem* StudioFixture::view(const char* objectName) const {
    return itemNamed(movra(), QString::fromLatin1(objectName));
}

namespace {

void sendMouse(QQuickWindow* window, QEvent::Type type, QPointF scenePos) {
    // Qt reports the buttons held after the event, so a release carries none although the left
    // button caused it.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, scenePos, scenePos, window->mapToGlobal(scenePos), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

void StudioFixture::press(QPointF p) {
    sendMouse(host->window(), QEvent::MouseButtonPress, movra()->mapToScene(p));
}
void StudioFixture::release(QPointF p) {
    sendMouse(host->window(), QEvent::MouseButtonRelease, movra()->mapToScene(p));
}

void StudioFixture::tap(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    // press() and release() take stage coordinates, so the item's centre is mapped there: an 80 x
    // 30 item is hit at its own (40, 15).
    const QPointF p = item->mapToItem(movra(), QPointF(item->width() / 2, item->height() / 2));
    press(p);
    release(p);
}

void StudioFixture::type(const QString& keys) {
    // Through the window, as a keyboard types: the focused text input takes the characters and
    // the stage's key listeners hear them.
    for (QChar c : keys) {
        const QChar upper = c.toUpper();
        // Qt's codes for ASCII letters and digits equal the upper-case character: 'a' gives 0x41,
        // Qt::Key_A. Other characters except space send key 0 and arrive only as text.
        const int key = upper.unicode() < 0x80 && upper.isLetterOrNumber() ? int(upper.unicode())
                        : c == ' '                                         ? int(Qt::Key_Space)
                                                                           : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(host->window(), &press);
        QCoreApplication::sendEvent(host->window(), &release);
    }
}

void StudioFixture::typeKey(int key) {
    // These events carry no text, which suits keys such as the arrows.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(host->window(), &press);
    QCoreApplication::sendEvent(host->window(), &release);
}

void StudioFixture::enableConsole() {
    movra()->mcDebug->setEnable(true);
}

QStringList StudioFixture::consoleLines() {
    // An empty console yields one empty string, not an empty list.
    return movra()->mcDebug->text().split('\n');
}

QStringList StudioFixture::shownTexts(const QQuickItem* item) {
    QStringList texts;
    // isVisible() also reflects hidden parents, so a hidden branch adds nothing.
    if (!item || !item->isVisible()) return texts;
    const char* type = item->metaObject()->className();
    if (qstrcmp(type, "QQuickText") == 0 || qstrcmp(type, "QQuickTextInput") == 0 ||
        qstrcmp(type, "QQuickTextEdit") == 0) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) texts.append(text);
    }
    for (const QQuickItem* child : item->childItems())
        texts.append(shownTexts(child));
    return texts;
}

QQuickItem* StudioFixture::textItemShowing(const QQuickItem* item, const QString& text) {
    if (!item || !item->isVisible()) return nullptr;
    // The whole text must match, and text inputs are not considered.
    if (item->inherits("QQuickText") && item->property("text").toString() == text)
        return const_cast<QQuickItem*>(item);
    for (const QQuickItem* child : item->childItems())
        if (QQuickItem* found = textItemShowing(child, text)) return found;
    return nullptr;
}

// Collects descendants only, not item itself, and includes hidden buttons. item must not be null.
std::vector<ButtonTouch*> StudioFixture::identifiedButtons(const QQuickItem* item) {
    std::vector<ButtonTouch*> buttons;
    for (QQuickItem* child : item->childItems()) {
        auto* button = qobject_cast<ButtonTouch*>(child);
        if (button && button->identifier().isValid()) buttons.push_back(button);
        for (ButtonTouch* inner : identifiedButtons(child))
            buttons.push_back(inner);
    }
    return buttons;
}

ButtonTouch* StudioFixture::buttonWith(const QQuickItem* item, const QVariant& id) {
    for (ButtonTouch* button : identifiedButtons(item))
        if (button->identifier() == id) return button;
    return nullptr;
}

void StudioFixture::writeStorageFile(const QString& path, const QByteArray& bytes) {
    const QString full = storageDir + "/" + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    // WriteOnly empties an existing file, so bytes replace its former content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray StudioFixture::readStorageFile(const QString& path) {
    QFile file(storageDir + "/" + path);
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
