# Front door: `make run` builds kyhost, the plug-ins and setup, plays the examples and the setup dry run
# and ends with a summary; `make check` checks the format, reads the layering from the text as advice,
# runs every test in the plain and the sanitizer builds (the layering of each build among them) and
# each fuzz target briefly.
JOBS ?= $(shell nproc)
# Each target runs all its seeds, however long they take, then fuzzes for the rest of
# FUZZ_SECONDS; `make fuzz-long` is for the long runs.
FUZZ_SECONDS ?= 3
FUZZ_LONG_SECONDS ?= 3600
FUZZ_LONG_DIR ?= build/fuzz-long

.PHONY: run setup-run check deps format format-check layers layers-advice build build-asan build-fuzz test test-asan fuzz fuzz-long soak clean

# The layer check reads the targets as CMake generated them, from CMake's answer to this query of
# its file API, which CMake reads as a configure starts (CMakeLists.txt writes it for the next).
CODE_MODEL_QUERY = .cmake/api/v1/query/client-ky/codemodel-v2
configure = mkdir -p build/$(1)/$(dir $(CODE_MODEL_QUERY)) && touch build/$(1)/$(CODE_MODEL_QUERY) && \
	cmake --preset $(1) >/dev/null

# What the examples load: kyhost, the plug-ins, the setup programs and the platform libraries they
# load by name (the rest are linked in). No test or benchmark is built.
RUN_TARGETS = kyhost Cogwise Ductora Tabulon setup setup_child Msi Mapi

# The compiler's progress goes to a log, so what is printed is what the examples show; a failed
# build prints the end of its log.
RUN_BUILD_LOG = build/default/run-build.log

run: deps
	@$(call configure,default)
	@echo "Building kyhost, the plug-ins and setup (log: $(RUN_BUILD_LOG))"
	@cmake --build --preset default -j $(JOBS) --target $(RUN_TARGETS) >$(RUN_BUILD_LOG) 2>&1 || \
		{ tail -n 40 $(RUN_BUILD_LOG); exit 1; }
	@scripts/run-examples.sh build/default/bin

# A dry run of the setup program on the stand-in machine: log and machine record printed.
setup-run: deps
	$(call configure,default)
	cmake --build --preset default -j $(JOBS) --target setup setup_child Msi Mapi
	scripts/setup-run.sh

# Each phase on its own, so the run ends with the wall time of each (scripts/check-phases.sh); the
# plain and the sanitizer builds are timed apart from their tests.
check: deps
	@scripts/check-phases.sh "$(MAKE)" format-check layers-advice build test build-asan test-asan fuzz

deps:
	@scripts/install-deps.sh

# One format for the tree (.clang-format): `make format` rewrites, the check names what is off.
format: deps
	scripts/format.sh

format-check: deps
	scripts/format.sh --check

# Includes and links point down the layers that scripts/layers.txt lists, and no plug-in reaches
# another, as the files' text reads (a few seconds, no build).
layers:
	python3 scripts/check-layers.py

# The same reading before `make check` builds, as advice: it names early what the text shows and
# fails nothing, since once a build has run its own records decide (ctest's LayersCheck, in both
# builds' test phases).
layers-advice:
	python3 scripts/check-layers.py --advise

build:
	$(call configure,default)
	cmake --build --preset default -j $(JOBS)

build-asan:
	$(call configure,asan)
	cmake --build --preset asan -j $(JOBS)

build-fuzz:
	$(call configure,fuzz)
	cmake --build --preset fuzz -j $(JOBS)

test: build
	ctest --preset default

test-asan: build-asan
	ctest --preset asan

# The sanitizer build holds the fuzz targets too, so a check compiles under the sanitizers once.
fuzz: build-asan
	scripts/run-fuzz.sh build/asan/bin $(FUZZ_SECONDS)

# Not part of `check`: every fuzz target for FUZZ_LONG_SECONDS, one per core; what each finds
# (crashes, leaks, timeouts, memory overruns) is kept in FUZZ_LONG_DIR/artifacts/<target>/. It
# runs the optimised build: the dialog and session targets run two to three times as many inputs
# a second there as in the unoptimised one `check` compiles.
fuzz-long: deps build-fuzz
	scripts/run-fuzz-long.sh build/fuzz/bin $(FUZZ_LONG_SECONDS) $(FUZZ_LONG_DIR)

# Not part of `check`: a day's work in one process (bench/Host/SoakBench.cpp), a few minutes; it
# fails when a workload's resident size grows past its bound or does not level off.
soak: deps
	$(call configure,default)
	cmake --build --preset default -j $(JOBS) --target bench_soak
	build/default/bin/bench_soak

clean:
	rm -rf build
