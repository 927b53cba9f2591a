#pragma once

#include "AccountStore.h"
#include "AttemptStore.h"
#include "ClassStore.h"
#include "LoginFailureStore.h"
#include "PupilPasswordStock.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class MediaStore;

class Clock;
class HashingGate;
class OperatorLog;
class Secrets;

// A teacher's classes and the pupils' accounts in them. Pupils have no e-mail: they get a name
// and a password that the teacher hands out on a printed sheet, and the teacher makes a new one
// when it is lost. The log names classes and accounts by number only, never a pupil's name.
class ClassAccounts {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        AccountStore& accounts;
        LoginFailureStore& loginFailures;
        AttemptStore& attempts;
        ClassStore& classes;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all)
            : accounts(all), loginFailures(all), attempts(all), classes(all) {}
    };

    struct NewLogin {
        std::int64_t userId = 0;
        std::string firstName;
        std::string name;
        std::string password; // shown once, on the sheet
    };
    struct Outcome {
        bool ok = false;
        std::string msg; // a key of the web version's texts
        std::vector<NewLogin> logins;
        std::int64_t id = 0;
    };

    // `hashing` is the batches' own gate, apart from the logins'; up to `stockCapacity` pupils'
    // passwords are made ahead on its idle slots. While `holdFile` (tests only) exists, a batch
    // keeps its slots after hashing.
    ClassAccounts(Stores stores, Secrets& secrets, HashingGate& hashing, Clock& clock, OperatorLog& log,
                  MediaStore& media, std::size_t stockCapacity, std::string holdFile = {});

    bool isTeacher(const UserRecord& user);
    // The class if it is this teacher's.
    std::optional<ClassRecord> ownClass(const UserRecord& teacher, const std::string& classId);
    // The pupil if they are in the class.
    std::optional<PupilRecord> pupilIn(const ClassRecord& record, const std::string& userId);

    Outcome createClass(const UserRecord& teacher, const std::string& name);
    Outcome renameClass(ClassRecord record, const std::string& name);
    // Deletes the class and every pupil's account in it, with all they own.
    void deleteClass(const ClassRecord& record);
    // One first name a line, at most 40, within kMaxPupilsPerClass in the class and
    // kMaxPupilsPerHour of its teacher: each gets a login, all stored in one transaction. The
    // passwords come from those made ahead; the rest are hashed side by side on the batches'
    // hashing slots, so a whole class is ready within a second while logins keep their slots.
    Outcome addPupils(const ClassRecord& record, const std::string& firstNames);
    // A teacher is at a class's page and may add pupils: the passwords made ahead are topped up.
    void expectPupils();
    Outcome resetPassword(const PupilRecord& pupil);
    void deletePupil(const PupilRecord& pupil);
    // Lifts the lock of too many failed logins: the pupil may try again at once.
    void unlock(const PupilRecord& pupil);

    static constexpr std::size_t kMaxClassNameChars = 40;
    // Each pupil costs an argon2id hash (64 MB for a moment) and an account: a teacher's account
    // cannot make them without end.
    static constexpr std::size_t kMaxPupilsPerClass = 60;
    static constexpr int kMaxPupilsPerHour = 100;
    // One thread makes the passwords ahead (forty in a few seconds, long before a teacher has
    // typed forty names): each argon2id hash maps and unmaps its 64 MB, and while several do that
    // side by side, every other thread of the server waits for the process's memory map.
    static constexpr std::size_t kStockFillers = 1;

private:
    std::vector<std::optional<std::string>> hashAll(const std::vector<std::string>& passwords);
    // `count` passwords with their hashes: those made ahead first, the rest hashed now; empty
    // when the hashing failed.
    std::vector<PupilPasswordStock::Ready> passwordsFor(std::size_t count);
    std::optional<PupilPasswordStock::Ready> madeAhead(); // one for the stock
    void deleteAccount(std::int64_t userId);
    Stores stores_;
    Secrets& secrets_;
    HashingGate& hashing_;
    Clock& clock_;
    OperatorLog& log_;
    MediaStore& media_;
    std::string holdFile_;
    std::mutex bounds_; // a batch's check and count of the teacher's hour, one at a time
    std::map<std::int64_t, std::size_t> pending_; // pupils of batches under way, by class
    PupilPasswordStock stock_;                    // last: its fillers stop before what they use goes
};
