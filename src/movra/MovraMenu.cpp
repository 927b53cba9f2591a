#include "MovraMenu.h"

void MovraMenu::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraMenu::showMenu() { setVisible(true); }
void MovraMenu::hideMenu() { setVisible(false); }
void MovraMenu::moveIn() {}
void MovraMenu::moveOut() {}
void MovraMenu::clickRender() {}
void MovraMenu::clickServerExport() {}
void MovraMenu::playProjectDone() {}
void MovraMenu::recordSoundDone() {}
