#pragma once

#include <string>

// A request's path as the log may show it. Some paths are capabilities: whoever knows a gallery's
// token or a render folder's name sees its films without a login. Every segment of 32 or more
// hexadecimal digits is such a name and is shown as "(hidden)"; the rest of the path stays, so
// the log still tells which route was asked for.
class LoggedPath {
public:
    static std::string of(const std::string& path);
};
