#!/usr/bin/env bash
# The files a package installs beside the programs: the desktop entry and the AppStream metainfo
# validate, and each manual page is well-formed roff that names every option its program's --help
# names (both come from one table; this catches a page that stopped being made from it).
#   check-delivery-files.sh SOURCE_DIR GENERATED_DIR STUDIO SERVER
set -euo pipefail
source_dir="$1" generated="$2" studio="$3" server="$4"
status=0
desktop-file-validate "$source_dir/packaging/desktop/org.example.Vidora.desktop" | grep -v "more than one main category" || true
desktop-file-validate "$source_dir/packaging/desktop/org.example.Vidora.desktop" >/dev/null || status=1
appstreamcli validate --no-net "$generated/org.example.Vidora.metainfo.xml" || status=1
check_page() {
  local page="$1" program="$2"
  local warnings
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || { echo "$page: $warnings"; status=1; }
  local text
  text="$(zcat "$page" | groff -man -Tutf8 2>/dev/null | col -b)"
  for flag in $("$program" --help 2>&1 | grep -oE '^  --[a-z-]+' | sort -u); do
    grep -q -- "$flag" <<<"$text" || { echo "$page lacks $flag"; status=1; }
  done
}
check_page "$generated/vidora.1.gz" "$studio"
check_page "$generated/vidora-server.1.gz" "$server"
exit $status
