#pragma once

#include "MediaStore.h"

#include <memory>

struct ServerConfig;

// Opens the media store --media-store names; throws std::runtime_error when it cannot.
class MediaStoreFactory {
public:
    static std::unique_ptr<MediaStore> open(const ServerConfig& config);
};
