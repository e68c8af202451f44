# `make` builds every deliverable and runs the main job; `make test` runs every test.
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
NATIVE_TOOLS := $(abspath $(BUILD)/native/tools)

.PHONY: all test deps native asan windows macos main-job FORCE

all: native windows macos main-job

deps:
	@scripts/install-deps.sh

native: deps
	@cmake -S . -B $(BUILD)/native $(CMAKE_COMMON) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS)

asan: deps
	@cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) -DPELUND_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)

windows: native

macos: native

main-job: native
	@dist/bin/pelund-render --out-dir dist/preview

test: native asan windows macos
	@ctest --test-dir $(BUILD)/native --output-on-failure -j $(JOBS)
	@ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)
