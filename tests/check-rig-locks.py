#!/usr/bin/env python3
"""Every test of a rig's pattern holds the rig's lock, and every pattern names some test (a renamed
suite would otherwise lose its lock without a sound).
   check-rig-locks.py CTEST BUILD_DIR LOCK=PATTERN..."""
import json
import re
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = json.loads(subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                                    check=True, capture_output=True, text=True).stdout)
locks = {}
for test in listing["tests"]:
    held = [p["value"] for p in test.get("properties", []) if p["name"] == "RESOURCE_LOCK"]
    locks[test["name"]] = held[0] if held else []
failures = []
for rig in sys.argv[3:]:
    lock, pattern = rig.split("=", 1)
    names = [name for name in locks if re.search(pattern, name)]
    if not names:
        failures.append(f"{lock}: no test matches {pattern}")
    failures += [f"{name} lacks {lock}" for name in names if lock not in locks[name]]
print("\n".join(failures) or f"{len(sys.argv) - 3} rig locks hold")
sys.exit(1 if failures else 0)
