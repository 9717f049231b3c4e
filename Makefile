# make test: install what is missing, check the layering and the function lengths, build the
#            program and the benchmarks, run each fuzz target briefly, then build and run the unit
#            tests under ASan and UBSan (build-fuzz). make unit-test runs them in the gcc tree.
# make run:  build the program, lay out a program root and start it.
# make bench: build and run the benchmarks.  make fuzz: run the fuzz targets longer.
# JOBS=n limits the build's parallel jobs (default: ninja's own).
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
ROOT       := $(BUILD)/root
FUZZ_SECONDS ?= 300
NINJA_JOBS := $(if $(JOBS),-j$(JOBS))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

# The libraries compile in batches of sources, which makes a cold build on 2 cores several times
# quicker; UNITY=OFF, given when a tree is first configured, keeps one object per source so that
# a developer's rebuild of one file stays small. Under CI the objects go without debug information.
UNITY ?= ON
CI_FLAGS := -DVELA_UNITY=$(UNITY)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CI),-DVELA_DEBUG_INFO=OFF) $(CI_FLAGS)

.PHONY: all bootstrap check-layers long-functions configure build program unit-test test run bench-build bench fuzz \
        fuzz-build fuzz-smoke sanitize-build sanitize-test minimise-corpus clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: bootstrap $(BUILD)/build.ninja

check-layers:
	@scripts/check-layers

# No function of the project's grows past 150 lines.
LONG_FUNCTION_DIRS := platform foundation controls grid sheet data container document dialogs app bench fuzz tests
long-functions:
	@scripts/long-functions --fail $(wildcard $(LONG_FUNCTION_DIRS)) && echo "long-functions: ok"

# Everything: the program, the test programs and the benchmarks.
build: configure
	cmake --build $(BUILD) $(NINJA_JOBS)

# What make run needs: the program, the tool that lays out its root, the sample and templates.
PROGRAM_TARGETS := velakt3 velakt3-root velakt3-sample-document
program: configure
	cmake --build $(BUILD) --target $(PROGRAM_TARGETS) $(NINJA_JOBS)

unit-test: configure
	cmake --build $(BUILD) --target vela_tests vela_bench $(PROGRAM_TARGETS) $(NINJA_JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$$(nproc) --timeout 600

# The unit tests are built and run once, under the sanitizers: building them with gcc as well
# would double the test command's time on a 2-core machine.
test: check-layers long-functions bench-build program
	$(MAKE) --no-print-directory fuzz-smoke
	$(MAKE) --no-print-directory sanitize-test

# The root is laid out as an installation: BIN with the program and its ini file (the program
# keeps its recent files only when the ini exists), MASTER with the default settings and name
# masters, SAMPLE with the sample estimate the build made; what is there already stays. EXTRACT,
# SENDTO and LOG are the program's own. The program opens the sample unless ARGS names a document.
SAMPLE_DOC = $(abspath $(ROOT))/SAMPLE/SAMPLE.VLQ
run: program
	@mkdir -p $(ROOT)/BIN $(ROOT)/TEMPLATE $(ROOT)/SAMPLE
	@cp -f $(BUILD)/app/velakt3 $(ROOT)/BIN/velakt3
	@$(BUILD)/app/velakt3-root $(ROOT)/BIN/velakt3
	@cp -n $(BUILD)/app/TEMPLATE/*.VQL $(ROOT)/TEMPLATE/ 2>/dev/null || true
	@[ -e $(ROOT)/SAMPLE/SAMPLE.VLQ ] || cp $(BUILD)/app/SAMPLE.VLQ $(ROOT)/SAMPLE/SAMPLE.VLQ
	cd $(ROOT)/BIN && if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./velakt3 $(or $(ARGS),$(SAMPLE_DOC)); \
	  else xvfb-run -a -s "-screen 0 1280x1024x24" ./velakt3 $(or $(ARGS),$(SAMPLE_DOC)); fi

bench-build: configure
	cmake --build $(BUILD) --target vela_bench $(NINJA_JOBS)

bench: bench-build
	@for b in $(BUILD)/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" --benchmark_min_time=0.2 || exit 1; fi; done

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVELA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CI_FLAGS) \
	  -DVELA_PROGRAM_DIR=$(abspath $(BUILD))/app

fuzz-build: bootstrap $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz_all $(NINJA_JOBS)

# Every target side by side, a fixed seed and number of runs (fuzz/smoke-runs), so a loaded
# machine does the same work, not less.
fuzz-smoke: fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD)/fuzz smoke

# A search at random; what it finds stays in $(FUZZ_BUILD)/fuzz/corpus for minimise-corpus.
fuzz: fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

minimise-corpus: fuzz-build
	@scripts/minimise-corpus -b $(FUZZ_BUILD)

# The unit tests built by clang under AddressSanitizer and UndefinedBehaviorSanitizer, beside the
# fuzz targets (tests/support/TestMain.cpp holds the sanitizer options).
sanitize-build: bootstrap $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target vela_tests $(NINJA_JOBS)

sanitize-test: sanitize-build
	cd $(FUZZ_BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$$(nproc) --timeout 900

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
