# The two ways in: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup build play test bench format format-check clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

play: build
	./build/release/apps/zavru/zavru

test: setup format-check
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@ctest --preset debug -j $(JOBS)

bench: build
	./build/release/bench/zavru_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Every committed source as the committed style wants it.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
