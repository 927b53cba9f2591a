#pragma once

// Registers the layout's QML module "Vidora" (the C++ components and the QML files).
void registerVidoraUi();
