#pragma once

#include "MediaStore.h"

// The media store as a folder: each key a file under the root, written beside its place under a
// working name and renamed (or linked, for a new name) into it after fsync, the folder synced
// after. The root is the data folder by default (the layout of earlier versions); on several
// machines a shared network filesystem (NFS, CephFS) mounted on each, which gives rename and
// link their atomic meaning across machines. Nothing here takes a lock or keeps a cache.
class FolderMediaStore : public MediaStore {
public:
    explicit FolderMediaStore(std::string root);

    Outcome put(const std::string& key, std::string_view data, Write mode, std::string& error) override;
    Outcome putFile(const std::string& key, const std::string& localPath, Write mode,
                    std::string& error) override;
    std::unique_ptr<MediaReader> open(const std::string& key) override;
    std::optional<std::uint64_t> size(const std::string& key) override;
    bool remove(const std::string& key) override;
    int removeAll(const std::string& prefix) override;
    std::vector<std::string> list(const std::string& prefix) override;
    bool hasRoom(std::uint64_t bytes, std::uint64_t minFreeMegabytes) override;
    std::optional<std::string> localPath(const std::string& key) const override;
    std::string describe() const override { return "folder " + root_; }
    // The working files (".part-...") of writes whose process died before it renamed them.
    int removeAbandoned(const std::string& prefix, std::int64_t seconds) override;

    const std::string& root() const { return root_; }

private:
    // Writes the bytes `next` gives into a working file beside `path`, then puts it in place.
    template <class Source>
    Outcome write(const std::string& key, Write mode, std::string& error, Source next);
    std::string root_;
};
