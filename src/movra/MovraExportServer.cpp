#include "MovraExportServer.h"

void MovraExportServer::setParameters(Movra* controller) {
    MovraServerPanel::setParameters(controller);
    setUpPanel(QStringLiteral("server_export_header"));
}

void MovraExportServer::openExport() {
    openPanel(QStringLiteral("server_export_info1"));
}

void MovraExportServer::closeExport() {
    closePanel();
}
