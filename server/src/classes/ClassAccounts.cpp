/*
 * Runs a teacher's classes and the pupils' accounts in them. ownClass and pupilIn turn typed ids
 * into records; the methods that change a class or a pupil take such records and do not check
 * again whose they are. New passwords come from passwordsFor, which empties the stock first and
 * has hashAll hash the rest. Refusals come back as an Outcome with a text key. Batches running at
 * once share pending_, which is touched only while bounds_ is held.
 */
#include "ClassAccounts.h"

#include "Clock.h"
#include "HashingGate.h"
#include "InputRules.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "PupilLogins.h"
#include "Secrets.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>

namespace {
// Gives each number from 0 to bound - 1 the same chance, which a plain remainder of a random
// number would not. PupilLogins draws its tags and passwords with it.
std::uint32_t uniform(std::uint32_t bound) {
    return randombytes_uniform(bound);
}

// For "  3.b \n" the first kept index is 2 and the last is 4, so the length is 4 - 2 + 1 = 3. Text
// of blanks alone gives an empty string, which createClass and renameClass refuse.
std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

ClassAccounts::Outcome refused(const char* msg) {
    ClassAccounts::Outcome outcome;
    outcome.msg = msg;
    return outcome;
}
} // namespace

// The stock is given a function that calls madeAhead on this object, so the references and
// holdFile_ must be set before it. Members are built in the order the header declares them, and
// stock_ stands last there.
ClassAccounts::ClassAccounts(Stores stores, Secrets& secrets, HashingGate& hashing, Clock& clock,
                             OperatorLog& log, MediaStore& media, std::size_t stockCapacity,
                             std::string holdFile)
    : stores_(stores), secrets_(secrets), hashing_(hashing), clock_(clock), log_(log), media_(media),
      holdFile_(std::move(holdFile)),
      stock_(
          stockCapacity, kStockFillers, hashing, [this] { return madeAhead(); }, log) {}

// Makes one password with its hash for the stock. When hashing fails the clear password is wiped
// before the empty answer, and the extra copy of the hash is wiped once it is in ready.
std::optional<PupilPasswordStock::Ready> ClassAccounts::madeAhead() {
    PupilPasswordStock::Ready ready{PupilLogins::password(uniform), {}};
    auto hash = secrets_.hashPassword(ready.password);
    if (!hash) {
        PupilPasswordStock::wipe(ready);
        return std::nullopt;
    }
    ready.hash = *hash;
    PupilPasswordStock::wipe(*hash);
    return ready;
}

void ClassAccounts::expectPupils() {
    stock_.topUp();
}

bool ClassAccounts::isTeacher(const UserRecord& user) {
    return stores_.accounts.roleOf(user.id) == "teacher";
}

// A malformed id, an unknown class, another teacher's class and a user who is no longer a teacher
// all give the same empty answer, so a caller cannot tell them apart. The role is read from the
// store on each call.
std::optional<ClassRecord> ClassAccounts::ownClass(const UserRecord& teacher, const std::string& classId) {
    auto id = InputRules::positiveId(classId, std::numeric_limits<std::int64_t>::max() / 10);
    auto found = id ? stores_.classes.findClass(*id) : std::nullopt;
    if (!found || found->teacherId != teacher.id || !isTeacher(teacher)) return std::nullopt;
    return found;
}

std::optional<PupilRecord> ClassAccounts::pupilIn(const ClassRecord& record, const std::string& userId) {
    auto id = InputRules::positiveId(userId, std::numeric_limits<std::int64_t>::max() / 10);
    auto found = id ? stores_.classes.findPupil(*id) : std::nullopt;
    if (!found || found->classId != record.id) return std::nullopt;
    return found;
}

ClassAccounts::Outcome ClassAccounts::createClass(const UserRecord& teacher, const std::string& nameTyped) {
    if (!isTeacher(teacher)) return refused("class_error_not_teacher");
    const std::string name = trimmed(nameTyped);
    if (name.empty() || !InputRules::isPlainText(name, kMaxClassNameChars))
        return refused("class_error_name");
    // The tag is drawn, never made from the class's name: a gallery shows the name and the first
    // names, and with a tag made of the name they would spell every pupil's login.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Each attempt draws a new tag, so a try the store turned down is not repeated with the
        // same one. After fifty the teacher is told to try later.
        std::string tag = PupilLogins::randomTag(uniform);
        if (auto id = stores_.classes.createClass(teacher.id, name, tag, clock_.nowSeconds())) {
            log_.info("classes: teacher " + std::to_string(teacher.id) + " made class " +
                      std::to_string(*id));
            expectPupils();
            Outcome outcome;
            outcome.ok = true;
            outcome.id = *id;
            return outcome;
        }
    }
    return refused("error_busy");
}

ClassAccounts::Outcome ClassAccounts::renameClass(ClassRecord record, const std::string& nameTyped) {
    const std::string name = trimmed(nameTyped);
    if (name.empty() || !InputRules::isPlainText(name, kMaxClassNameChars))
        return refused("class_error_name");
    record.name = name; // the tag stays: pupils' names keep working
    stores_.classes.updateClass(record);
    Outcome outcome;
    outcome.ok = true;
    return outcome;
}

// The store hands back the file names as it deletes the account, since its rows can no longer be
// asked for them afterwards. Files go only when an account was really removed. Thumbnails carry
// the names of their images, so one list serves both folders.
void ClassAccounts::deleteAccount(std::int64_t userId) {
    auto removed = stores_.accounts.deleteIdleUser(userId, std::numeric_limits<std::int64_t>::max());
    if (!removed) return;
    auto remove = [&](const char* kind, const std::vector<std::string>& files) {
        for (const std::string& file : files)
            if (InputRules::isSafeRelativePath(file))
                media_.remove(std::string("media/") + kind + "/" + file);
    };
    remove("images", removed->imageFiles);
    remove("thumbs", removed->imageFiles); // the thumbnails made of them
    remove("sounds", removed->soundFiles);
}

void ClassAccounts::deleteClass(const ClassRecord& record) {
    auto pupils = stores_.classes.pupilsOf(record.id);
    for (const PupilRecord& pupil : pupils)
        deleteAccount(pupil.userId);
    stores_.classes.deleteClass(record.id);
    log_.info("classes: class " + std::to_string(record.id) + " deleted with " +
              std::to_string(pupils.size()) + " pupils' accounts");
}

void ClassAccounts::deletePupil(const PupilRecord& pupil) {
    deleteAccount(pupil.userId);
    log_.info("classes: pupil account " + std::to_string(pupil.userId) + " deleted from class " +
              std::to_string(pupil.classId));
}

// Starts one thread a slot, but no more than there are passwords: 10 passwords on 4 slots give 4
// threads, and none give no threads. Each thread takes the next index from the atomic counter, so
// no two write the same element and the results keep the order of the passwords. If no thread gets
// a pass, every result stays empty.
std::vector<std::optional<std::string>> ClassAccounts::hashAll(const std::vector<std::string>& passwords) {
    std::vector<std::optional<std::string>> hashes(passwords.size());
    const std::size_t count = std::min(hashing_.slots(), passwords.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> held{0};
    auto work = [&] {
        HashingGate::Pass pass = hashing_.enter();
        if (!pass) return; // the others take this one's share
        for (std::size_t i; (i = next++) < passwords.size();)
            hashes[i] = secrets_.hashPassword(passwords[i]);
        if (holdFile_.empty()) return;
        std::error_code ec;
        if (++held == count && std::filesystem::exists(holdFile_, ec))
            log_.info("classes: batch hashing held");
        while (std::filesystem::exists(holdFile_, ec))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();
    return hashes;
}

// All or nothing: one failed hash wipes the whole lot, those from the stock too, and gives an
// empty vector. Callers therefore compare the size with what they asked for.
std::vector<PupilPasswordStock::Ready> ClassAccounts::passwordsFor(std::size_t count) {
    std::vector<PupilPasswordStock::Ready> ready = stock_.take(count);
    std::vector<std::string> passwords;
    for (std::size_t i = ready.size(); i < count; ++i)
        passwords.push_back(PupilLogins::password(uniform));
    auto hashes = hashAll(passwords);
    bool failed = std::any_of(hashes.begin(), hashes.end(), [](const auto& hash) { return !hash; });
    for (std::size_t i = 0; i < passwords.size(); ++i)
        ready.push_back({failed ? std::string() : passwords[i], hashes[i].value_or("")});
    if (failed) {
        for (auto& each : ready)
            PupilPasswordStock::wipe(each);
        return {};
    }
    return ready;
}

ClassAccounts::Outcome ClassAccounts::addPupils(const ClassRecord& record, const std::string& firstNames) {
    if (record.archived) return refused("class_error_archived");
    std::vector<std::string> typed = PupilLogins::lines(firstNames);
    if (typed.empty()) return refused("pupils_error_none");
    if (typed.size() > PupilLogins::kMaxPupilsAtOnce) return refused("pupils_error_many");
    std::vector<NewLogin> logins;
    for (const std::string& line : typed) {
        std::string first = PupilLogins::firstName(line);
        if (first.empty() || !InputRules::isPlainText(line, 100)) return refused("pupils_error_name");
        NewLogin login;
        login.firstName = trimmed(line);
        login.name = first; // the login name's stem; numbered below
        logins.push_back(login);
    }
    // Counted before the hashing, so that batches sent at once cannot all pass the bounds: a
    // batch under way holds its places in the class until it is stored or given up.
    struct Places {
        ClassAccounts& owner;
        std::int64_t classId;
        std::size_t count = 0;
        ~Places() {
            std::lock_guard lock(owner.bounds_);
            if ((owner.pending_[classId] -= count) == 0) owner.pending_.erase(classId);
        }
    } places{*this, record.id};
    {
        // The lock covers the check and the counting together, and ends with this block so that
        // the slow hashing runs without it. On a refusal it is released before ~Places takes the
        // same mutex.
        std::lock_guard lock(bounds_);
        // With 50 pupils stored, 5 pending and 6 typed the sum is 61, over the 60 allowed. A batch
        // just stored counts twice until its places are given back, so the sum can be too high for
        // a moment but not too low.
        if (stores_.classes.pupilsOf(record.id).size() + pending_[record.id] + logins.size() >
            kMaxPupilsPerClass)
            return refused("pupils_error_full");
        const std::int64_t now = clock_.nowSeconds();
        if (stores_.classes.pupilsMadeSince(record.teacherId, now - 3600) + static_cast<int>(logins.size()) >
            kMaxPupilsPerHour)
            return refused("pupils_error_hour");
        stores_.classes.notePupilsMade(record.teacherId, static_cast<int>(logins.size()), now);
        // places.count is set first and then added, so the destructor takes back just what was
        // added here. Until this line it is 0, and a refusal gives back nothing.
        pending_[record.id] += places.count = logins.size();
    }
    auto ready = passwordsFor(logins.size());
    if (ready.size() != logins.size()) return refused("error_busy");
    std::vector<NewPupil> pupils;
    for (std::size_t i = 0; i < logins.size(); ++i) {
        logins[i].password = ready[i].password;
        PupilPasswordStock::wipe(ready[i].password);
        pupils.push_back({logins[i].firstName, std::move(ready[i].hash)});
    }

    // Two Idas in a class are "ida 3b7" and "ida2 3b7"; a name someone has already is skipped.
    std::map<std::string, int> counts;
    // Numbers each stem through the whole batch and gives an empty name past 1000. It reads the
    // stem from logins[i].name, so the finished names may replace the stems only after
    // createPupils has returned.
    auto nextName = [&](std::size_t i) {
        int count = ++counts[logins[i].name];
        return count > 1000 ? std::string() : PupilLogins::loginName(logins[i].name, record.tag, count);
    };
    auto made = stores_.classes.createPupils(record.id, pupils, nextName, clock_.nowSeconds());
    if (made.size() != logins.size()) return refused("error_busy");
    for (std::size_t i = 0; i < logins.size(); ++i) {
        logins[i].userId = made[i].userId;
        logins[i].name = made[i].name;
    }
    stock_.topUp(); // made again while the teacher hands out the sheet
    log_.info("classes: class " + std::to_string(record.id) + " got " + std::to_string(logins.size()) +
              " pupils");
    Outcome outcome;
    outcome.ok = true;
    outcome.logins = std::move(logins);
    return outcome;
}

ClassAccounts::Outcome ClassAccounts::resetPassword(const PupilRecord& pupil) {
    auto ready = passwordsFor(1);
    if (ready.empty()) return refused("error_busy");
    // The sheet needs its own copy of the password, because ready[0] is wiped below once its hash
    // is stored.
    NewLogin login{pupil.userId, pupil.firstName, pupil.name, ready[0].password};
    // The old password stops working, with every device and browser logged in with it; a lock of
    // too many failed logins is lifted with it.
    stores_.accounts.setPasswordHash(pupil.userId, ready[0].hash);
    PupilPasswordStock::wipe(ready[0]);
    stores_.attempts.clearAccountAttempts(InputRules::nameKey(pupil.name));
    stock_.topUp();
    log_.info("classes: new password for pupil account " + std::to_string(pupil.userId));
    Outcome outcome;
    outcome.ok = true;
    outcome.logins.push_back(login);
    return outcome;
}

void ClassAccounts::unlock(const PupilRecord& pupil) {
    // Failures are kept by account number and attempts by the key of the login name, so both are
    // cleared.
    stores_.loginFailures.clearLoginFailures(pupil.userId);
    stores_.attempts.clearAccountAttempts(InputRules::nameKey(pupil.name));
    log_.info("classes: login lock lifted for pupil account " + std::to_string(pupil.userId));
}
