# The two commands of the README. Everything else lives in scripts/.
.PHONY: run test test-asan build bench tour clean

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

clean:
	rm -rf build
