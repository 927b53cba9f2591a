# The two commands of the README. Everything else lives in scripts/.
.PHONY: run test build bench tour clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

build:
	./scripts/build.sh

bench:
	./scripts/bench.sh

tour:
	./scripts/tour.sh

clean:
	rm -rf build
