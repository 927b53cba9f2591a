/*
 * Chooses where media is kept: the setting "database" opens the PostgreSQL store, and every other
 * value falls through to the folder store.
 */
#include "MediaStoreFactory.h"

#include "DatabaseUrl.h"
#include "FolderMediaStore.h"
#include "PostgresMediaStore.h"
#include "ServerConfig.h"

#include <stdexcept>

std::unique_ptr<MediaStore> MediaStoreFactory::open(const ServerConfig& config) {
    if (config.mediaStore == "database") {
        try {
            return std::make_unique<PostgresMediaStore>(config.databaseUrl(), config.databasePool);
        } catch (const std::runtime_error& error) {
            // The redacted form of the URL goes into the message, not the URL itself.
            throw std::runtime_error(std::string(error.what()) + " (database " +
                                     DatabaseUrl::redacted(config.databaseUrl()) + ")");
        }
    }
    return std::make_unique<FolderMediaStore>(config.mediaRoot());
}
