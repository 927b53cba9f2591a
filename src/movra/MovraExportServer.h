#pragma once

#include "MovraServerPanel.h"

// The online export screen over the studio page. The login and the rebuilding of the project
// on the server come with their own change, so no OK is offered yet.
class MovraExportServer : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraExportServer(QQuickItem* parent = nullptr) : MovraServerPanel(parent) {}
    void setParameters(Movra* controller) override;
    void openExport();
    void closeExport();
};
