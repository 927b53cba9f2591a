#pragma once

#include <stdexcept>

// The database could not do what was asked (connection lost, server gone): the request fails,
// the server stays up and the next request tries again.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database is there but its disk has no room for what was asked.
class StorageFullError : public StorageError {
public:
    using StorageError::StorageError;
};
