/*
 * Guards the QML registration so that repeated calls run it once.
 */
#include "UiModule.h"

void qml_register_types_Vidora();

void registerVidoraUi() {
    static bool done = false;
    if (done) return;
    done = true;
    qml_register_types_Vidora();
}
