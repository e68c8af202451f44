# `make` builds what the project delivers into dist/ and renders the sample previews; `make test`
# builds every test program and runs every test. Each build folder under $(BUILD) has a block
# below: <folder>_CMAKE are its options, given when the folder is configured (ninja re-runs cmake
# by itself when a CMakeLists.txt changes; the folder is configured again when its options change),
# <folder>_TARGETS what `make test` builds there (default: everything), <folder>_CTEST the ctest
# options of its run, <folder>_AFTER what follows its run.
JOBS ?= $(shell nproc)
BUILD := build
CMAKE_COMMON := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A folder that delivers writes into dist/; the others keep what they build to themselves.
DELIVER := -DPELUND_DELIVER=ON -DPELUND_DIST_DIR=$(abspath dist)

# $(call cmake_build,FOLDER[,TARGETS]): configures $(BUILD)/FOLDER unless it has its build.ninja
# and CMakeCache.txt already from the options it has now (kept in make-options.txt there), then
# builds TARGETS there (everything when none is named).
define cmake_build
@options='$(CMAKE_COMMON) $($(1)_CMAKE)'; stamp=$(BUILD)/$(1)/make-options.txt; \
  test -f $(BUILD)/$(1)/build.ninja -a -f $(BUILD)/$(1)/CMakeCache.txt -a "$$(cat $$stamp 2>/dev/null)" = "$$options" || \
  { cmake -S . -B $(BUILD)/$(1) $$options >/dev/null && echo "$$options" >$$stamp; }
@cmake --build $(BUILD)/$(1) -j $(JOBS) $(if $(2),--target $(2))
endef

# $(call run_tests,FOLDER[,CTEST OPTIONS])
run_tests = @ctest --test-dir $(BUILD)/$(1) --output-on-failure -j $(JOBS) $(2)

# Each step runs its own parallel build; two at once would only compete for the cores.
.NOTPARALLEL:
.PHONY: all test deps native windows macos macos-universal format

all: native windows macos macos-universal

deps:
	@scripts/install-deps.sh

# native: the plug-in as a Linux module for the simulated host, the preview tool and the sample
# previews; the generators that the Windows and macOS builds run; the tests. The benchmarks are
# built by `make bench` alone, in a folder of their own.
native_CMAKE := $(DELIVER)
NATIVE_TOOLS := $(abspath $(BUILD)/native/tools)
CROSS_TOOLS := pelund-pipl-gen pelund-bundle-sign
PIPL_GEN := -DPELUND_PIPL_GEN=$(NATIVE_TOOLS)/pipl-gen/pelund-pipl-gen
BUNDLE_SIGN := -DPELUND_BUNDLE_SIGN=$(NATIVE_TOOLS)/bundle-sign/pelund-bundle-sign
native: deps
	$(call cmake_build,native,deliverables $(CROSS_TOOLS))

# windows: the .aex with mingw-w64, and the simulated host and tests, which run under Wine.
windows_CMAKE := $(DELIVER) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake $(PIPL_GEN)
windows_CTEST := -L windows
# macos: the x86-64 bundle; macos-universal: the same with an arm64 slice, beside it in dist/.
MACOS_CMAKE := -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-macos.cmake -DPELUND_BUILD_TESTS=OFF $(PIPL_GEN) $(BUNDLE_SIGN)
macos_CMAKE := $(DELIVER) $(MACOS_CMAKE)
macos-universal_CMAKE := $(DELIVER) -DPELUND_MACOS_UNIVERSAL=ON $(MACOS_CMAKE)
windows macos macos-universal: native
	$(call cmake_build,$@,deliverables)

# The folders that only check: line tables are all their reports need.
CHECKING := -DPELUND_LINE_TABLES_ONLY=ON
# asan: the native build under AddressSanitizer and UndefinedBehaviorSanitizer, no recovery.
asan_CMAKE := $(CHECKING) -DPELUND_SANITIZE=ON
# clang: the plug-in, the simulated host, the tools and their tests with the second compiler.
CLANG := -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
clang_CMAKE := $(CHECKING) $(CLANG)
# tsan: the plug-in, the simulated host and the race driver under ThreadSanitizer.
tsan_CMAKE := $(CHECKING) -DPELUND_TSAN=ON -DPELUND_BUILD_TOOLS=OFF
tsan_TARGETS := pelund_race_check
tsan_CTEST := -L race

# fuzz: the libFuzzer targets, clang 14 under the sanitizers; `make test` replays their corpora and
# fuzzes each briefly, `make fuzz` fuzzes each for FUZZ_SECONDS on FUZZ_JOBS workers.
fuzz_CMAKE := $(CHECKING) $(CLANG) -DPELUND_FUZZ=ON -DPELUND_SANITIZE=ON -DPELUND_BUILD_TESTS=OFF
fuzz_TARGETS := pelund_fuzz
fuzz_CTEST := -L fuzz
# ctest keeps a passing run's output to itself: one line per target, its executions and findings.
fuzz_AFTER = @while read -r name _; do cat $(BUILD)/fuzz/fuzz-scratch/$$name/summary.txt; done <$(BUILD)/fuzz/fuzz-targets.txt
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= $(shell echo $$(( ($$(nproc) + 1) / 2 )))
.PHONY: fuzz
fuzz: deps
	$(call cmake_build,fuzz,$(fuzz_TARGETS))
	@fuzz/run-fuzzers.sh $(abspath $(BUILD)/fuzz) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# What `make test` builds in full, and where it runs ctest; every build is complete before the
# first test runs, since the native tests read the Windows and macOS files, which `make` delivers.
TEST_BUILDS := native asan clang tsan windows fuzz
TEST_RUNS := native asan clang tsan windows fuzz
.PHONY: $(TEST_BUILDS:%=build-%) $(TEST_RUNS:%=run-%)
$(TEST_BUILDS:%=build-%): build-%: all
	$(call cmake_build,$*,$($*_TARGETS))
$(TEST_RUNS:%=run-%): run-%: $(TEST_BUILDS:%=build-%)
	$(call run_tests,$*,$($*_CTEST))
	$($*_AFTER)
test: $(TEST_RUNS:%=run-%) run-lint

# lint: every tracked C++ file as .clang-format lays it out, then clang-tidy with the checks of
# .clang-tidy over every source the native build compiles, and the fuzz targets, which only the
# fuzz build compiles.
LINT = @scripts/format.sh --check && scripts/lint.sh $(BUILD)/native $(JOBS) && scripts/lint.sh $(BUILD)/fuzz $(JOBS) fuzz
.PHONY: lint run-lint
lint: native
	$(call cmake_build,fuzz,$(fuzz_TARGETS))
	$(call cmake_build,native)
	$(LINT)
run-lint: $(TEST_BUILDS:%=build-%)
	$(LINT)

# Applies .clang-format to every C++ file the repository tracks.
format:
	@scripts/format.sh

# coverage: line and branch coverage of the plug-in from its own tests, without the compiler's
# exception edges; not part of `make test`.
coverage_CMAKE := -DCMAKE_BUILD_TYPE=Debug -DPELUND_COVERAGE=ON -DPELUND_BUILD_TOOLS=OFF
.PHONY: coverage
coverage: deps
	$(call cmake_build,coverage,pelund_plugin_foundation_test render_tests)
	@find $(BUILD)/coverage -name '*.gcda' -delete
	$(call run_tests,coverage,-L 'plugin|render')
	@scripts/coverage-report.sh $(BUILD)/coverage

# tsan alone: the race check under ThreadSanitizer.
.PHONY: tsan soak bench
tsan: deps
	$(call cmake_build,tsan,$(tsan_TARGETS))
	$(call run_tests,tsan,$(tsan_CTEST))

# A million frames through one host with a leak check after each; fails if memory grows by 1 MB.
soak: native
	$(call cmake_build,native,pelund_simhost_soak)
	@$(BUILD)/native/tests/soak/pelund_simhost_soak 1000000

# Benchmarks, built only here and in a folder of their own; bench/run prints one table of them
# and writes it to docs/benchmarks.md.
bench_CMAKE := -DPELUND_BUILD_BENCH=ON
bench: native
	$(call cmake_build,bench,bench/all)
	@bench/run $(BUILD)/bench --out docs/benchmarks.md
