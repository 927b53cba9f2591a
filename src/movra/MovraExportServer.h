#pragma once

#include "MovraServerPanel.h"

// The online export screen over the studio page (its run comes with its own change).
class MovraExportServer : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraExportServer(QQuickItem* parent = nullptr) : MovraServerPanel(parent) {}
    void setParameters(Movra* controller) override;
    void openExport();
    void closeExport();
    void clickOK() override { closeExport(); }
    void clickCancel() override { closeExport(); }
};
