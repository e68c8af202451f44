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
	@dist/bin/pelund-render --out-dir dist/preview

test: native asan windows macos
	@ctest --test-dir $(BUILD)/native --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD)/windows -L windows --output-on-failure -j $(JOBS)

# Applies .clang-format to every C++ file the repository tracks.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Benchmarks, built only here and in a folder of their own; bench/run prints one table of them.
bench: deps
	@cmake -S . -B $(BUILD)/bench $(CMAKE_COMMON) $(MACOS_KIND) -DPELUND_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS) --target bench/all
	@bench/run $(BUILD)/bench --out $(BUILD)/bench/benchmarks.md
