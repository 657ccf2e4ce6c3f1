# The front door: `make run` and `make test` are all a fresh machine needs.
# Two targets from one source: x86 (32-bit Windows) in build/ and x64
# (64-bit Windows) in build/x64. ARCH=x86 or ARCH=x64 builds one of them;
# `make test` runs the tests of every tree built, from one ctest in build/.
BUILD_DIR ?= build
ARCH ?= x86 x64
JOBS ?= $(shell nproc)
# Quiet on success: no "Entering directory" lines from the build's own makes
# (they inherit MAKEFLAGS). Compiler errors and warnings still show.
MAKEFLAGS += --no-print-directory

tree_x86 := $(BUILD_DIR)
tree_x64 := $(BUILD_DIR)/x64
toolchain_x86 := $(CURDIR)/cmake/mingw-i686.cmake
toolchain_x64 := $(CURDIR)/cmake/mingw-x86_64.cmake
TREES := $(foreach a,$(ARCH),$(tree_$(a)))
ifneq ($(filter-out x86 x64,$(ARCH)),)
$(error ARCH is x86, x64 or both, not "$(ARCH)")
endif

.PHONY: all setup configure build test bench run docs clean

all: build

setup:
	@bash scripts/setup.sh $(foreach a,$(ARCH),$(a):$(tree_$(a))/deps.cmake)

# The toolchain is given at the first configuration only; later runs keep it
# in the cache (and CMake would warn that it went unused).
configure: setup
	@$(foreach a,$(ARCH),\
	  if [ -f $(tree_$(a))/CMakeCache.txt ]; then cmake -S . -B $(tree_$(a)) >/dev/null; \
	  else cmake -S . -B $(tree_$(a)) -DCMAKE_TOOLCHAIN_FILE=$(toolchain_$(a)) >/dev/null; fi || exit 1;)

build: configure
	@$(foreach t,$(TREES),cmake --build $(t) -j $(JOBS) || exit 1;)

# The x86 tree's ctest runs the x64 tree's tests too (labelled x64).
test: build
	@cd $(if $(filter x86,$(ARCH)),$(tree_x86),$(tree_x64)) && \
	  ctest --output-on-failure -j $(JOBS) $(if $(filter x64,$(ARCH)),,-LE x64)

# The bench (not part of `make test`): builds the benchmark programs, runs
# them under Wine and writes bench/RESULTS.md (a table per target) and the
# README's table. BENCH=NAME runs only the programs whose name holds NAME.
bench: configure
	@$(foreach t,$(TREES),cmake --build $(t) -j $(JOBS) --target opal bench_programs || exit 1;)
	@ARCH="$(ARCH)" sh bench/run.sh $(BUILD_DIR) $(BENCH)

# The API reference from the public headers, into $(BUILD_DIR)/docs/html.
docs: configure
	@cmake --build $(BUILD_DIR) --target docs

run: build
	@$(foreach t,$(TREES),$(t)/wine-run.sh $(t)/bin/opal.exe info || exit 1;)

clean:
	@rm -rf $(BUILD_DIR)
