/*
 * Picks a capture mode in one pass: a later mode replaces the best so far only when it is strictly
 * better, so the first of equals wins and an empty list gives -1.
 */
#include "Camera.h"

#include <cstdlib>

int Camera::chooseMode(const QList<Mode>& modes, int width, int height, int fps) {
    int best = -1;
    bool bestKeepsRate = false;
    qint64 bestDistance = 0;
    double bestFps = 0;
    const qint64 wanted = qint64(width) * height;
    for (int i = 0; i < modes.size(); ++i) {
        const Mode& mode = modes[i];
        // The margin lets a reported 29.995 count as 30; 29.97 does not.
        const bool keepsRate = mode.maxFps + 0.01 >= fps;
        // The extra 1 separates equal pixel counts: for 640x480, a 480x640 mode has distance 1 and
        // the exact one 0.
        const qint64 distance = std::llabs(qint64(mode.size.width()) * mode.size.height() - wanted) +
                                (mode.size == QSize(width, height) ? 0 : 1);
        bool better = best < 0;
        if (!better && keepsRate != bestKeepsRate)
            better = keepsRate;
        else if (!better && keepsRate)
            better = distance < bestDistance;
        else if (!better)
            better = mode.maxFps > bestFps || (mode.maxFps == bestFps && distance < bestDistance);
        if (better) {
            best = i;
            bestKeepsRate = keepsRate;
            bestDistance = distance;
            bestFps = mode.maxFps;
        }
    }
    return best;
}
