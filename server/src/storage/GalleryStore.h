#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The class's gallery: reachable by its token (found by its digest) while enabled and unexpired.
struct GalleryRecord {
    std::int64_t classId = 0;
    std::string tokenDigest;
    bool enabled = false;
    std::int64_t expires = 0;
    // The open gallery's token, so that its teacher can see and copy the link again; empty while
    // closed, and for a gallery opened before it was kept.
    std::string token;
};

// A class's gallery and the films its teacher picked for it.
class GalleryStore {
public:
    virtual ~GalleryStore() = default;

    virtual void saveGallery(const GalleryRecord& gallery) = 0;
    virtual std::optional<GalleryRecord> galleryOf(std::int64_t classId) = 0;
    virtual std::optional<GalleryRecord> findGallery(const std::string& tokenDigest) = 0;
    // Only films of the class's pupils are kept.
    virtual void setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) = 0;
    virtual std::vector<std::int64_t> galleryFilms(std::int64_t classId) = 0;
};
