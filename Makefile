# The front door: `make run` and `make test` are all a fresh machine needs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Quiet on success: no "Entering directory" lines from the build's own makes
# (they inherit MAKEFLAGS). Compiler errors and warnings still show.
MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build test bench run docs clean

all: build

setup:
	@bash scripts/setup.sh $(BUILD_DIR)/deps.cmake

# The toolchain is given at the first configuration only; later runs keep it
# in the cache (and CMake would warn that it went unused).
configure: setup
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) >/dev/null; \
	else cmake -S . -B $(BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null; fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The bench (not part of `make test`): builds the benchmark programs, runs
# them under Wine and writes bench/RESULTS.md and the README's table.
# BENCH=NAME runs only the programs whose name holds NAME.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target opal bench_programs
	@sh bench/run.sh $(BUILD_DIR) $(BENCH)

# The API reference from the public headers, into $(BUILD_DIR)/docs/html.
docs: configure
	@cmake --build $(BUILD_DIR) --target docs

run: build
	@$(BUILD_DIR)/wine-run.sh $(BUILD_DIR)/bin/opal.exe info

clean:
	@rm -rf $(BUILD_DIR)
