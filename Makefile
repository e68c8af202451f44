# `make` builds every deliverable and runs the main job; `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD := build
# PELUND_MACOS_UNIVERSAL=1 adds an arm64 slice to the macOS bundle; the native tests check for it.
MACOS_UNIVERSAL := $(if $(filter 1 ON on yes,$(PELUND_MACOS_UNIVERSAL)),ON,OFF)
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The macOS build makes the bundle and the native builds check it, so both are told its kind.
MACOS_KIND := -DPELUND_MACOS_UNIVERSAL=$(MACOS_UNIVERSAL)
NATIVE_TOOLS := $(abspath $(BUILD)/native/tools)

.PHONY: all test deps native asan windows macos main-job format bench FORCE

all: native windows macos main-job

deps:
	@scripts/install-deps.sh

native: deps
	@cmake -S . -B $(BUILD)/native $(CMAKE_COMMON) $(MACOS_KIND) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS)

asan: deps
	@cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) $(MACOS_KIND) -DPELUND_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)

# Cross-built with mingw-w64; the resources come from the natively built generator.
windows: native
	@cmake -S . -B $(BUILD)/windows $(CMAKE_COMMON) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
	  -DPELUND_PIPL_GEN=$(NATIVE_TOOLS)/pipl-gen/pelund-pipl-gen >/dev/null
	@cmake --build $(BUILD)/windows -j $(JOBS)

macos: native
	@cmake -S . -B $(BUILD)/macos $(CMAKE_COMMON) $(MACOS_KIND) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-macos.cmake \
	  -DPELUND_BUILD_TESTS=OFF -DPELUND_PIPL_GEN=$(NATIVE_TOOLS)/pipl-gen/pelund-pipl-gen \
	  -DPELUND_BUNDLE_SIGN=$(NATIVE_TOOLS)/bundle-sign/pelund-bundle-sign >/dev/null
	@cmake --build $(BUILD)/macos -j $(JOBS)

main-job: native
	@dist/bin/pelund-render --samples --out-dir dist/preview

test: native asan windows macos tsan
	@ctest --test-dir $(BUILD)/native --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD)/tsan -L race --output-on-failure
	@ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD)/windows -L windows --output-on-failure -j $(JOBS)

# Applies .clang-format to every C++ file the repository tracks.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Line and branch coverage of the plug-in from its own tests, without the compiler's exception
# edges. Its own build folder, configured once; not part of `make test`.
COVERAGE_DIR := $(BUILD)/coverage
.PHONY: coverage
coverage: deps
	@[ -f $(COVERAGE_DIR)/build.ninja ] || cmake -S . -B $(COVERAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DPELUND_COVERAGE=ON -DPELUND_DIST_DIR=$(abspath $(COVERAGE_DIR))/dist >/dev/null
	@cmake --build $(COVERAGE_DIR) -j $(JOBS) --target pelund_plugin_foundation_test render_tests
	@find $(COVERAGE_DIR) -name '*.gcda' -delete
	@ctest --test-dir $(COVERAGE_DIR) -L 'plugin|render' --output-on-failure -j $(JOBS)
	@scripts/coverage-report.sh $(COVERAGE_DIR)

# A million frames through one host with a leak check after each; fails if memory grows by 1 MB.
.PHONY: soak
soak: native
	@cmake --build $(BUILD)/native -j $(JOBS) --target pelund_simhost_soak
	@$(BUILD)/native/tests/soak/pelund_simhost_soak 1000000

# ThreadSanitizer build of the plug-in, the host and the race check only.
.PHONY: tsan
tsan: deps
	@test -f $(BUILD)/tsan/CMakeCache.txt || cmake -S . -B $(BUILD)/tsan $(CMAKE_COMMON) -DPELUND_TSAN=ON >/dev/null
	@cmake --build $(BUILD)/tsan -j $(JOBS) --target pelund_race_check

# Benchmarks, built only here and in a folder of their own; bench/run prints one table of them.
bench: deps
	@cmake -S . -B $(BUILD)/bench $(CMAKE_COMMON) $(MACOS_KIND) -DPELUND_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS) --target bench/all
	@bench/run $(BUILD)/bench --out $(BUILD)/bench/benchmarks.md
