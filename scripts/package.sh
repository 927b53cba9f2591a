#!/usr/bin/env bash
# Builds the Debian packages vidora and vidora-server into build/package with CPack, compiled with
# Debian's hardening flags and without any path of this machine, then checks them with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset package -j "${VIDORA_JOBS:-$(nproc)}"
rm -f build/package/*.deb
(cd build/package && cpack -G DEB >/dev/null)
ls -l build/package/*.deb
# Errors fail the build; warnings are printed for the record.
lintian --fail-on error --no-tag-display-limit build/package/*.deb
echo "package: lintian found no errors"
