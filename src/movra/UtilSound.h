#pragma once

#include "platform/LibrarySound.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class DebugExtended;
class SoundChannel;
class SoundLibrary;
class SoundOutput;

// The player of the spoken prompts that go with some confirmations. The prompts are made once,
// when the player is set up; a screen that plays one stops it when the user answers.
class UtilSound {
public:
    void setParameters(DebugExtended* debug, SoundLibrary* library, SoundOutput* output);
    // Plays the prompt of the key once from its start; with stopPrevious false it plays over the
    // earlier one, which can then no longer be stopped.
    void playSound(const QString& key, bool stopPrevious = true);
    // Stops the latest prompt.
    void stopSound();

    // The keys of the prompt table.
    static const QStringList& keys();
    const std::shared_ptr<SoundChannel>& channel() const { return cEffChannel; }

    // Key -> library sound; none where the shipped sound is missing.
    QHash<QString, std::optional<LibrarySound>> oSnd;
    double sndTrans = 1.0;

private:
    DebugExtended* m_debug = nullptr;
    SoundOutput* m_output = nullptr;
    std::shared_ptr<SoundChannel> cEffChannel;
};
