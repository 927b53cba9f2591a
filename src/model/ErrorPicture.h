#pragma once

#include <QImage>

// The stand-in for a picture that did not load: a soft cross on the studio's muted blue, drawn
// at any size (the frame player's frames, the thumbnails).
QImage errorPicture(int width, int height);
