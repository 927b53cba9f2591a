#pragma once

#include <stdexcept>
#include <string>

// A device failure of stored files (storage full, no permission, I/O error). It is not caught
// by the storage layer: it ends the calling operation and reaches the controller's
// uncaught-error handler. The message names the path and the operating system's error.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
