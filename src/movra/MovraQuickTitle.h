#pragma once

#include "MovraComponent.h"

#include <QString>

#include <functional>

// The title dialog: a film's title is typed here when a film is made or renamed. Behaviour comes
// with its own change; the interface is fixed here.
class MovraQuickTitle : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    // The typed text and whether it was accepted (OK) or not (Cancel).
    using Callback = std::function<void(const QString& text, bool accepted)>;

    explicit MovraQuickTitle(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void openQuickTitle(const QString& title, Callback callback);

protected:
    void componentComplete() override;
};
