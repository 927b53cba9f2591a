#include "MovraRenderVideo.h"

void MovraRenderVideo::setParameters(Movra* controller) {
    MovraServerPanel::setParameters(controller);
    setUpPanel(QStringLiteral("server_render_header"));
}

void MovraRenderVideo::openRender() {
    openPanel(QStringLiteral("server_render_info1"));
}

void MovraRenderVideo::closeRender() {
    closePanel();
}
