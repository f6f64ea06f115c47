# The two ways in: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: setup build play services test bench screens screens-update format format-check clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# The program's options go through ARGS: make play ARGS="--fullscreen --seed 7"
ARGS ?=
play: build
	./build/release/apps/zavru/zavru $(ARGS)

# The service host with its committed documents; options go through ARGS as well.
services: build
	./build/release/apps/zavru-services/zavru-services $(ARGS)

test: setup format-check
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@ctest --preset debug -j $(JOBS)

bench: build
	./build/release/bench/zavru_bench

# Every screen and popup of the game and the gallery's pages, headless, and a contact sheet of them
# all (build/screens/contact-sheet.png); the screens that differ from the committed references are
# named, with difference pictures in build/screens/diff/.
screens: build
	./build/release/tools/screens/zavru-screens --out build/screens --check docs/screens/reference

# After a deliberate change of a screen: the catalogue's pictures become the committed references.
screens-update: build
	./build/release/tools/screens/zavru-screens --out build/screens --update docs/screens/reference

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Every committed source as the committed style wants it.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
