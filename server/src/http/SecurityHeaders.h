#pragma once

// What every reply of the web version carries, those of its routes and those the request front
// makes itself before it knows whose path it was: no script but the served files, nothing from
// elsewhere, no framing, no guessing of types.
namespace SecurityHeaders {
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; media-src 'self' "
    "blob:; "
    "connect-src 'self'; font-src 'self'; manifest-src 'self'; worker-src 'self'; form-action 'self'; "
    "base-uri 'none'; frame-ancestors 'none'";
} // namespace SecurityHeaders
