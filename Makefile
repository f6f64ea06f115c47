# The two ways in: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup build play test bench format clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

play: build
	./build/release/apps/zavru/zavru

test: setup
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@ctest --preset debug -j $(JOBS)

bench: build
	./build/release/bench/zavru_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
