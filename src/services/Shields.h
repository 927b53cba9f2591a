#pragma once

// The two tap shields the conductor moves: one beneath the dialogs (alert, wait, load queue),
// one beneath the panels (login, film list). A shown shield takes every tap that reaches it.
class Shields {
public:
    virtual ~Shields() = default;
    virtual void shieldBelowDialogs(bool on) = 0;
    virtual void shieldBelowPanels(bool on) = 0;
    // Whether a shield covers the studio now (a dialog or a panel is open).
    virtual bool shielded() const = 0;
};
