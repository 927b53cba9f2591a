#include "MovraExportServer.h"

void MovraExportServer::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}
