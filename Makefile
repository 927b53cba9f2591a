# The two commands of the README. Everything else lives in scripts/.
.PHONY: run test test-asan test-tsan build bench figures tour package install-test format clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

# The whole suite once more under the address and undefined-behaviour sanitizers (CI runs both).
test-asan:
	VIDORA_PRESET=asan ./scripts/test.sh

# The tests that run threads (the studio's storage worker, the server) under the thread sanitizer.
test-tsan:
	VIDORA_PRESET=tsan VIDORA_TARGETS="tests_model tests_movra vidora_server_tests" ./scripts/test.sh -L 'threads|server'

build:
	./scripts/build.sh

bench:
	./scripts/bench.sh

# The four speed and memory figures (capture, replay, start-up, first entry), medians of three runs.
figures:
	./scripts/studio-figures.sh

tour:
	./scripts/tour.sh

# The Debian packages vidora and vidora-server in build/package, checked with lintian.
package:
	./scripts/package.sh

# Installs the two packages on this machine (as root), checks the installed programs, removes them.
install-test:
	./scripts/install-test.sh

# Rewrites the C++ sources as clang-format writes them (the lint.format test checks this).
format:
	find src tests bench server/src server/tests tools \( -name '*.cpp' -o -name '*.h' \) -exec clang-format --style=file -i {} +

clean:
	rm -rf build
