#pragma once

#include "ProjectStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A teacher's class: pupils' names end in its tag, which no other class has.
struct ClassRecord {
    std::int64_t id = 0;
    std::int64_t teacherId = 0;
    std::string name;
    std::string tag;
    bool archived = false;
    std::int64_t created = 0;
};

struct PupilRecord {
    std::int64_t userId = 0;
    std::int64_t classId = 0;
    std::string name;      // what the pupil logs in with
    std::string firstName; // what the teacher typed, and all a gallery shows
};

// A pupil's account to make: what the teacher typed and the password's hash.
struct NewPupil {
    std::string firstName;
    std::string passwordHash;
};

// A film of a class's pupil, for the teacher's class page.
struct ClassFilm {
    ProjectListing listing;
    PupilRecord pupil;
};

// Teachers' classes and the pupils in them.
class ClassStore {
public:
    virtual ~ClassStore() = default;

    // Empty when the tag is taken.
    virtual std::optional<std::int64_t> createClass(std::int64_t teacherId, const std::string& name,
                                                    const std::string& tag, std::int64_t now) = 0;
    virtual std::optional<ClassRecord> findClass(std::int64_t classId) = 0;
    virtual std::vector<ClassRecord> classesOf(std::int64_t teacherId) = 0; // oldest first
    virtual void updateClass(const ClassRecord& record) = 0;                // name and archived
    // Deletes the class with its gallery and memberships (not the pupils' accounts).
    virtual void deleteClass(std::int64_t classId) = 0;
    // The pupils' accounts (role "pupil", no e-mail) in the class, all in one transaction: the
    // whole batch or none of it. `nextName(i)` gives the i-th pupil's next login name to try; a
    // name someone has is passed over for the next one, and an empty name gives up. Gives each
    // pupil's account id and name, in order; empty when one gave up.
    virtual std::vector<PupilRecord> createPupils(std::int64_t classId, const std::vector<NewPupil>& pupils,
                                                  const std::function<std::string(std::size_t)>& nextName,
                                                  std::int64_t now) = 0;
    virtual std::vector<PupilRecord> pupilsOf(std::int64_t classId) = 0; // in the order they were made
    virtual std::optional<PupilRecord> findPupil(std::int64_t userId) = 0;
    // Takes the pupil out of their class at `now`; the account and its films stay, the films leave
    // the class's gallery, and the teacher finds the pupil among those taken out.
    virtual void removeFromClass(std::int64_t userId, std::int64_t now) = 0;
    // The pupils taken out of the class, latest first; findPupil and pupilsOf know them no more.
    virtual std::vector<PupilRecord> takenOutOf(std::int64_t classId) = 0;
    // A pupil taken out is in their class again.
    virtual void bringBack(std::int64_t userId) = 0;
    // Every project of the class's pupils, newest first.
    virtual std::vector<ClassFilm> classFilms(std::int64_t classId) = 0;
    // Pupils' accounts a teacher made, counted per hour over every process (a day is kept).
    virtual void notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) = 0;
    virtual int pupilsMadeSince(std::int64_t teacherId, std::int64_t since) = 0;
};
