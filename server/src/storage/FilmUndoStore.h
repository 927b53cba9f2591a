#pragma once

#include "ProjectStore.h"

#include <cstdint>
#include <optional>
#include <string>

// What a film was before one edit: the parts an edit changes.
struct UndoStep {
    std::int64_t id = 0;
    std::string title;
    std::string mixer;
    std::string timeline;
};

// Each film's undo steps, kept with it in the database so that every tab and every process sees
// one history. Every change of the history happens under the film's own row lock, together with
// the save it belongs to, so two tabs never take the same step or lose one.
class FilmUndoStore {
public:
    virtual ~FilmUndoStore() = default;

    // saveProjectIfUnchanged, and when it saved, `readBefore` kept as the film's newest undo
    // step in the same transaction (the oldest beyond `keepNewest` go).
    virtual bool saveProjectKeepingUndo(const ProjectRecord& project, const ProjectRecord& readBefore,
                                        std::int64_t now, std::size_t keepNewest) = 0;
    // The film's newest undo step, if it has one.
    virtual std::optional<UndoStep> lastUndoStep(std::int64_t projectId) = 0;
    // How many undo steps the film has.
    virtual std::int64_t undoSteps(std::int64_t projectId) = 0;
    // Saves `restored` (title, mixer, timeline) and drops step `stepId`, provided the step is still
    // the film's newest and the film is still `readBefore`: false when another edit or undo came
    // first (the caller reads again).
    virtual bool takeUndoStep(const ProjectRecord& restored, const ProjectRecord& readBefore,
                              std::int64_t stepId, std::int64_t now) = 0;
};
