# The two commands: `make run` plays the game in a window, `make test` runs every test.
# Both install what they need first (scripts/bootstrap) and build with CMake + Ninja.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE_DIR := build/release
DEBUG_DIR := build/debug
SANITIZE_DIR := build/asan
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 5
# Sanitizer reports end the test that made them; leaks of system libraries are listed in the file.
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0
# Tests with a window: the GL driver stays loaded to the end, so that what it still holds is not
# taken for leaks of a library that is gone.
DISPLAY_PRELOAD := LD_PRELOAD="$(wildcard /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0)" \
	ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0

.PHONY: run test build build-debug bootstrap bench clean test-sanitize fuzz-build fuzz-smoke fuzz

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
# Then every fuzz target runs for FUZZ_SECONDS (a clang build of its own in build/fuzz).
test: build
	@ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-smoke

# The whole suite again in a build with address, leak and undefined-behaviour checks. CI runs it
# after `make test`.
test-sanitize: bootstrap
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUSGAME_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -LE '_display$$'
	@$(SANITIZE_ENV) $(DISPLAY_PRELOAD) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -L '_display$$'

fuzz-build: bootstrap
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DBUSGAME_FUZZ=ON -DBUILD_TESTING=OFF -DBUSGAME_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz_targets -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (5 by default).
fuzz-smoke: fuzz-build
	@$(SANITIZE_ENV) ctest --test-dir $(FUZZ_DIR) -L fuzz --output-on-failure -j $(JOBS)

# Longer runs: make fuzz FUZZ_SECONDS=600 [FUZZ_TARGET=level_reader]. Findings land in build/fuzz/fuzz/<name>/.
fuzz: FUZZ_SECONDS = 600
fuzz: fuzz-build
	@$(SANITIZE_ENV) ctest --test-dir $(FUZZ_DIR) -L fuzz -R 'fuzz_$(or $(FUZZ_TARGET),.*)$$' --output-on-failure -j $(JOBS)

bench: build
	@for b in $(RELEASE_DIR)/bench/*/bench_*; do echo "== $$b"; scripts/with-display $$b; done

clean:
	@rm -rf build
