#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>

// What the server processes on one database agree on about render folders.
class RenderStore {
public:
    virtual ~RenderStore() = default;

    // One render of a folder at a time over all processes: true when the caller may render it,
    // because nobody does or the claim was made at or before `staleBefore` (a process that died).
    virtual bool claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) = 0;
    virtual void releaseRender(const std::string& folder) = 0;
    // The bytes a render folder holds: adds `delta` and gives the new total, or nothing (and
    // changes nothing) when the total would pass `limit`.
    virtual std::optional<std::int64_t> addRenderBytes(const std::string& folder, std::int64_t delta,
                                                       std::int64_t limit, std::int64_t now) = 0;
    // Forgets claims and byte counts of folders first seen at or before `before`.
    virtual void forgetRenderFolders(std::int64_t before) = 0;
};
