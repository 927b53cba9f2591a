#pragma once

#include <QString>

#include <functional>

// The overlays a screen raises over everything: the alert, by text key, with OK and (unless
// cancel is "no_cancel") Cancel; and the wait overlay. A new alert replaces a pending one, whose
// callback is then never called.
class Overlays {
public:
    using AlertCallback = std::function<void(bool ok)>;

    virtual ~Overlays() = default;
    virtual void alert(const QString& key, AlertCallback callback = nullptr,
                       const QString& cancel = QStringLiteral("has_cancel")) = 0;
    virtual void wait(bool on) = 0;
};
