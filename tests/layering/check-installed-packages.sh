#!/usr/bin/env bash
# What a school installs holds no test double: each package's files, installed from the build as
# CPack installs them, are searched like the built programs (check-no-test-doubles.sh), and no
# shipped package names the tour's package among what it pulls in.
#   check-installed-packages.sh BUILD_DIR DOUBLES_DIR TOUR COMPONENT...
set -euo pipefail
build="$1" doubles="$2" tour="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
status=0
for component in "$@"; do
  # DESTDIR keeps the packages' absolute destinations (the unit, the settings) inside root too.
  DESTDIR="$root/$component" cmake --install "$build" --component "$component" --prefix /usr >/dev/null
  programs=()
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && programs+=("$file")
  done < <(find "$root/$component" -type f -print0)
  [ "${#programs[@]}" -gt 0 ] || { echo "package $component installs no program"; status=1; continue; }
  echo "package $component: ${#programs[@]} programs: $(for p in "${programs[@]}"; do printf '%s ' "${p#"$root/$component"}"; done)"
  "$here/check-no-test-doubles.sh" "$doubles" "$tour" "${programs[@]}" || status=1
done
# A package of ours that depends on, recommends or suggests the tour would bring it along.
config="$build/CPackConfig.cmake"
if [ -f "$config" ]; then
  pulls="$(grep -E '^set\(CPACK_DEBIAN_[A-Z]+_PACKAGE_(DEPENDS|RECOMMENDS|SUGGESTS|PREDEPENDS|ENHANCES)' "$config" | grep -v '_TOUR_' || true)"
  if grep -q 'vidora-tour' <<<"$pulls"; then
    echo "a shipped package pulls in the tour:"
    grep 'vidora-tour' <<<"$pulls"
    status=1
  fi
fi
exit $status
