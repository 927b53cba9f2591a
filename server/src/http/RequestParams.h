#pragma once

#include <httplib.h>

#include <string>

// One named variable of an action request (form body or query string); "" when absent.
inline std::string requestParam(const httplib::Request& request, const char* name) {
    return request.has_param(name) ? request.get_param_value(name) : std::string();
}
