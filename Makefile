# The two commands: `make run` plays the game in a window, `make test` runs every test.
# Both install what they need first (scripts/bootstrap) and build with CMake + Ninja.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE_DIR := build/release
DEBUG_DIR := build/debug

.PHONY: run test build build-debug bootstrap bench clean

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

build-debug: bootstrap
	@cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(DEBUG_DIR) -j $(JOBS)

run: build
	@$(RELEASE_DIR)/app/busgame $(ARGS)

# Tests that need a display go through scripts/with-display, which starts Xvfb when there is none.
test: build
	@ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(RELEASE_DIR)/bench/*/bench_*; do echo "== $$b"; scripts/with-display $$b; done

clean:
	@rm -rf build
