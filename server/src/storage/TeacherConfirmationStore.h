#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>

// A link that confirms the address typed for a teacher's account, as it was asked for.
struct TeacherConfirmation {
    std::string tokenDigest;
    std::int64_t userId = 0;
    std::string email;
    std::string passwordHash; // the account's at the moment: a new password since voids the link
    std::int64_t made = 0;
    std::int64_t expires = 0;
};

// A teacher's e-mail is confirmed by a mailed link before the account is a teacher's.
class TeacherConfirmationStore {
public:
    virtual ~TeacherConfirmationStore() = default;

    // Keeps the link (its digest); earlier links of the account and expired ones are forgotten.
    virtual void addTeacherConfirmation(const TeacherConfirmation& link) = 0;
    // Consumes a valid link and, in the same transaction, gives its account the address and the
    // role "teacher"; gives the account, or nothing: unknown, used, expired, a pupil's, gone, its
    // password changed since (the owner took the account back), or an account made after the
    // link (which got the id of a deleted one).
    virtual std::optional<std::int64_t> confirmTeacher(const std::string& tokenDigest, std::int64_t now) = 0;
};
