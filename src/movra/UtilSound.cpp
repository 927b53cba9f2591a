/*
 * Links each confirmation key to a library sound and plays it on the sound output. setParameters
 * has to run first, as it fills the table that playSound searches. Only the channel of the latest
 * prompt is kept, and that is the one stopSound reaches.
 */
#include "UtilSound.h"

#include "global/DebugExtended.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"

namespace {

struct Prompt {
    QString key;
    QString sound;
};

const QList<Prompt>& prompts() {
    static const QList<Prompt> table{
        {QStringLiteral("warn_delete_img"), QStringLiteral("WarnDeleteImg")},
        {QStringLiteral("warn_clear_project"), QStringLiteral("WarnClearProject")},
        {QStringLiteral("warn_new_sndrecord"), QStringLiteral("WarnNewSndrecord")},
        {QStringLiteral("warn_new_sndrecord_firsttime"), QStringLiteral("WarnNewSndrecordFirsttime")},
    };
    return table;
}

} // namespace

const QStringList& UtilSound::keys() {
    static const QStringList list = [] {
        QStringList k;
        for (const Prompt& p : prompts())
            k.append(p.key);
        return k;
    }();
    return list;
}

void UtilSound::setParameters(DebugExtended* debug, SoundLibrary* library, SoundOutput* output) {
    m_debug = debug;
    m_output = output;
    oSnd.clear();
    // Every key gets an entry even without a library, so a missing sound is an entry with no
    // value.
    for (const Prompt& p : prompts())
        oSnd.insert(p.key, library ? library->sound(p.sound) : std::nullopt);
}

void UtilSound::playSound(const QString& key, bool stopPrevious) {
    const auto found = oSnd.constFind(key);
    // An unknown key and a missing sound are both reported, and the earlier prompt plays on
    // because this comes before the stop.
    if (found == oSnd.constEnd() || !found->has_value()) {
        if (m_debug) m_debug->error(QStringLiteral("sound not found: ") + key);
        return;
    }
    if (stopPrevious) stopSound();
    if (!m_output) return;
    cEffChannel = m_output->play(**found, sndTrans);
}

void UtilSound::stopSound() {
    if (cEffChannel) cEffChannel->stop();
}
