# The two commands of the README. Everything else lives in scripts/.
.PHONY: run test test-asan build bench tour package install-test clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

# The whole suite once more under the address and undefined-behaviour sanitizers (CI runs both).
test-asan:
	VIDORA_PRESET=asan ./scripts/test.sh

build:
	./scripts/build.sh

bench:
	./scripts/bench.sh

tour:
	./scripts/tour.sh

# The Debian packages vidora and vidora-server in build/package, checked with lintian.
package:
	./scripts/package.sh

# Installs the two packages on this machine (as root), checks the installed programs, removes them.
install-test:
	./scripts/install-test.sh

clean:
	rm -rf build
