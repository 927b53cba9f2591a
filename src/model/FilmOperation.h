#pragma once

#include "Film.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One change of a film, as a value that can be applied to a film and reverted from it again:
// the step an undo history keeps. Frame changes name their positions and ids, so that an
// operation applies only to the film it was made for (apply and revert refuse any other and
// leave it as it was); property changes keep the value before and after.
class FilmOperation {
public:
    enum class Kind { AddFrames, RemoveFrames, MoveFrame, ReplaceFrame, Title, Rate, Track, Voice };

    // ids inserted so that the first lands at position (0 ... the length).
    static FilmOperation addFrames(int position, std::vector<int> ids);
    // The ids that stand together from position on, taken out.
    static FilmOperation removeFrames(int position, std::vector<int> ids);
    // The frame at from, moved so that it stands at to afterwards.
    static FilmOperation moveFrame(int from, int to, int id);
    // The frame at position, before, is replaced by the frame after.
    static FilmOperation replaceFrame(int position, int before, int after);
    static FilmOperation retitle(const QString& before, const QString& after);
    static FilmOperation changeRate(int before, int after);
    static FilmOperation changeTrack(int before, int after);
    static FilmOperation changeVoice(const QByteArray& before, const QByteArray& after);

    Kind kind() const { return m_kind; }
    int position() const { return m_position; }
    int to() const { return m_to; }
    const std::vector<int>& ids() const { return m_ids; }
    int before() const { return m_before; }
    int after() const { return m_after; }
    const QString& titleBefore() const { return m_titleBefore; }
    const QString& titleAfter() const { return m_titleAfter; }
    const QByteArray& voiceBefore() const { return m_voiceBefore; }
    const QByteArray& voiceAfter() const { return m_voiceAfter; }

    // Whether it changes the frames of the film (rather than one of its properties).
    bool changesFrames() const;
    // The operation that undoes this one.
    FilmOperation inverse() const;
    // Whether film is one this operation can be applied to.
    bool appliesTo(const Film& film) const;
    // Applies it; false, with film unchanged, when film is not one it applies to.
    bool apply(Film& film) const;
    // Undoes it on the film it was applied to; false, with film unchanged, on any other.
    bool revert(Film& film) const { return inverse().apply(film); }

    bool operator==(const FilmOperation& other) const = default;

private:
    explicit FilmOperation(Kind kind) : m_kind(kind) {}
    bool framesStandAt(const Film& film, int position) const;

    Kind m_kind;
    int m_position = 0;
    int m_to = 0;
    std::vector<int> m_ids;
    int m_before = 0;
    int m_after = 0;
    QString m_titleBefore;
    QString m_titleAfter;
    QByteArray m_voiceBefore;
    QByteArray m_voiceAfter;
};
