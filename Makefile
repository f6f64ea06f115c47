# The two ways in: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)

.PHONY: help setup build play services test bench screens screens-update format format-check clean

# `make` alone says what there is to make.
help:
	@echo "make play      install what is missing, build the game and play (options: ARGS=\"--seed 7\")"
	@echo "make test      install what is missing, build everything with the sanitizers and run every test"
	@echo "make services  build and start the service host (http://127.0.0.1:8642)"
	@echo "make screens   write every screen to build/screens and check them against docs/screens/reference"
	@echo "make screens-update, make bench, make build, make format, make clean"

setup:
	@bash scripts/setup.sh

# Each way in builds only the programs it runs in the release tree; `make build` builds all of them.
# The tests and benchmarks are built by `make test` (debug tree) and `make bench`.
PROGRAMS := zavru zavru-services zavru-gallery zavru-screens zavru_assetgen
release = @cmake --preset release >/dev/null && cmake --build --preset release -j $(JOBS) --target $(1)

build: setup
	$(call release,$(PROGRAMS))

# The program's options go through ARGS: make play ARGS="--fullscreen --seed 7"
ARGS ?=
play: setup
	$(call release,zavru)
	./build/release/apps/zavru/zavru $(ARGS)

# The service host with its committed documents; options go through ARGS as well.
services: setup
	$(call release,zavru-services)
	./build/release/apps/zavru-services/zavru-services $(ARGS)

test: setup format-check
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)
	@ctest --preset debug -j $(JOBS)

bench: setup
	$(call release,zavru_bench)
	./build/release/bench/zavru_bench

# Every screen and popup of the game and the gallery's pages, headless, and a contact sheet of them
# all (build/screens/contact-sheet.png); the screens that differ from the committed references are
# named, with difference pictures in build/screens/diff/.
screens: setup
	$(call release,zavru-screens)
	./build/release/tools/screens/zavru-screens --out build/screens --check docs/screens/reference

# After a deliberate change of a screen: the catalogue's pictures become the committed references.
screens-update: setup
	$(call release,zavru-screens)
	./build/release/tools/screens/zavru-screens --out build/screens --update docs/screens/reference

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Every committed source as the committed style wants it.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf build
