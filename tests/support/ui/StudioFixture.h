#pragma once

#include "StudioHost.h"
#include "core/TestApp.h"
#include "doubles/HeadlessDevices.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ButtonTouch;
class Movra;

// The real layout, headless, on the devices of HeadlessDevices (its members are the fixture's:
// system, http, clipboard, credentials, lifecycle, clock, frameClock, camera, sound, soundSink)
// and fresh storage.
class StudioFixture : public ::testing::Test, protected HeadlessDevices {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the studio (the controller's start-up runs as it enters its window).
    void start();
    // Starts and runs the logo animation to its end and the first page switch.
    void startToIntro();
    // Display frames, each also moving the clock on by 17 ms.
    void frames(int n) { HeadlessDevices::frames(n); }
    // Display frames with the events in between that a running application would handle
    // (completed loads); until pred holds, at most maxFrames. Returns pred().
    bool framesUntil(const std::function<bool()>& pred, int maxFrames);
    // Waits for the captures on their way to storage and hands their completions to the studio,
    // as the running application receives them between frames. Bounded by the work queued, not
    // by the clock.
    void waitForStorage();
    // Pointer events through the window, as a finger gives them: the views' handlers take them
    // and the dispatcher of the screens that still use one hears them too.
    void tap(QQuickItem* item);
    void press(QPointF stagePos);
    void release(QPointF stagePos);
    void type(const QString& keys);
    // One key without text (Qt::Key_Backspace, Qt::Key_Return, ...).
    void typeKey(int key);
    // The console's lines (the console is switched on when asked).
    QStringList consoleLines();
    void enableConsole();
    // The texts a person reads inside item: those of its visible text items, in tree order.
    static QStringList shownTexts(const QQuickItem* item);
    // The first visible text item inside item that shows text, nullptr when none does.
    static QQuickItem* textItemShowing(const QQuickItem* item, const QString& text);
    // The items under item of the type T, in tree order (the clips of a component).
    template <typename T> static std::vector<T*> itemsOfType(const QQuickItem* item) {
        std::vector<T*> found;
        for (QQuickItem* child : item->childItems()) {
            if (auto* typed = qobject_cast<T*>(child)) found.push_back(typed);
            for (T* inner : itemsOfType<T>(child))
                found.push_back(inner);
        }
        return found;
    }
    // The buttons under item that carry an identifier, in tree order (the choices of a list).
    static std::vector<ButtonTouch*> identifiedButtons(const QQuickItem* item);
    // The one of them whose identifier is id, nullptr when there is none.
    static ButtonTouch* buttonWith(const QQuickItem* item, const QVariant& id);
    // Writes a file into application storage before start().
    void writeStorageFile(const QString& path, const QByteArray& bytes);
    QByteArray readStorageFile(const QString& path);

    Movra* movra() const;
    // The view in the layout of that object name ("alertView", "waitView", "loadQueueView").
    QQuickItem* view(const char* objectName) const;
    QQuickItem* alertOkButton() const { return view("alertOk"); }
    QQuickItem* alertCancelButton() const { return view("alertCancel"); }

    // The studio's services; a test may change them (e.g. platform.sound) before start().
    Platform platform;
    QString storageDir;
    std::unique_ptr<StudioHost> host;
};
