/*
 * Decides when the studio counts as put aside, first through the static isPutAside, then through
 * the signals of a Lifecycle object. The object is fed application states and window visibilities
 * one at a time, and each is judged together with the latest value of the other kind. Signals are
 * expected only when that combined answer changes, and the tests collect them as a string of signs
 * in order of arrival.
 */
#include "platform/Lifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using Device = Lifecycle::Device;

// On the desktop, a minimised or hidden window is enough on its own, and so is a hidden or
// suspended application. On a mobile device a hidden window counts even while the application is
// active.
TEST(Lifecycle, WhatPutsTheStudioAsideOnEachDevice) {
    struct Case {
        Device device;
        Qt::ApplicationState state;
        QWindow::Visibility visibility;
        bool putAside;
    } cases[] = {
        // A desktop window that only lost the keyboard focus is still in use.
        {Device::Desktop, Qt::ApplicationInactive, QWindow::Windowed, false},
        {Device::Desktop, Qt::ApplicationInactive, QWindow::FullScreen, false},
        {Device::Desktop, Qt::ApplicationActive, QWindow::Maximized, false},
        {Device::Desktop, Qt::ApplicationActive, QWindow::Minimized, true},
        {Device::Desktop, Qt::ApplicationInactive, QWindow::Hidden, true},
        {Device::Desktop, Qt::ApplicationHidden, QWindow::Windowed, true},
        {Device::Desktop, Qt::ApplicationSuspended, QWindow::Windowed, true},
        // A phone or tablet shows one application at a time: anything but active is aside.
        {Device::Mobile, Qt::ApplicationActive, QWindow::FullScreen, false},
        {Device::Mobile, Qt::ApplicationInactive, QWindow::FullScreen, true},
        {Device::Mobile, Qt::ApplicationSuspended, QWindow::FullScreen, true},
        {Device::Mobile, Qt::ApplicationActive, QWindow::Hidden, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lifecycle::isPutAside(c.device, c.state, c.visibility), c.putAside)
            << int(c.device) << " " << c.state << " " << c.visibility;
}

TEST(Lifecycle, EmitsOnlyWhenTheStudioIsPutAsideOrComesBack) {
    using Change = std::variant<Qt::ApplicationState, QWindow::Visibility>;
    struct Case {
        const char* what;
        Device device;
        // The variant lets both kinds of change stand in one list, because their order matters.
        // When minimised, the window gives "-"; the application then turns inactive and active
        // with the window still minimised, which gives nothing; only Windowed gives "+".
        std::vector<Change> changes;
        std::string events; // "-" inactive, "+" active
    } cases[] = {
        {"focus to another window and back",
         Device::Desktop,
         {Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive},
         ""},
        {"window shown at start", Device::Desktop, {QWindow::Windowed, Qt::ApplicationActive}, ""},
        {"minimised and restored",
         Device::Desktop,
         {QWindow::Minimized, Qt::ApplicationInactive, Qt::ApplicationActive, QWindow::Windowed},
         "-+"},
        {"hidden, then restored with focus",
         Device::Desktop,
         {QWindow::Hidden, QWindow::Windowed, Qt::ApplicationActive},
         "-+"},
        {"suspended", Device::Desktop, {Qt::ApplicationSuspended, Qt::ApplicationActive}, "-+"},
        {"a call on the phone", Device::Mobile, {Qt::ApplicationInactive, Qt::ApplicationActive}, "-+"},
        {"to the background and back",
         Device::Mobile,
         {Qt::ApplicationInactive, Qt::ApplicationSuspended, QWindow::Hidden, QWindow::FullScreen,
          Qt::ApplicationActive},
         "-+"},
    };
    for (const Case& c : cases) {
        // A new object must count as in use, as the row for a window shown at start expects no
        // "+".
        Lifecycle lifecycle(c.device);
        std::string events;
        // No event loop runs here, so the signals must come from within the forward calls for the
        // string to be complete at the comparison.
        QObject::connect(&lifecycle, &Lifecycle::inactive, [&] { events += '-'; });
        QObject::connect(&lifecycle, &Lifecycle::active, [&] { events += '+'; });
        for (const Change& change : c.changes) {
            if (const auto* state = std::get_if<Qt::ApplicationState>(&change))
                lifecycle.forwardApplicationState(*state);
            else
                lifecycle.forwardWindowVisibility(std::get<QWindow::Visibility>(change));
        }
        EXPECT_EQ(events, c.events) << c.what;
    }
}
