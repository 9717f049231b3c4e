# make test: install what is missing, build, run every test (and each fuzz target briefly).
# make run:  build, lay out a program root and start the program.
# make bench: build and run the benchmarks.  make fuzz: run the fuzz targets longer.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
ROOT       := $(BUILD)/root
FUZZ_SECONDS ?= 10
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all bootstrap check-layers configure build test run bench fuzz fuzz-build fuzz-smoke clean

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: bootstrap $(BUILD)/build.ninja

check-layers:
	@scripts/check-layers

build: configure
	cmake --build $(BUILD)

test: check-layers build
	$(MAKE) --no-print-directory fuzz-smoke
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$$(nproc) --timeout 600

run: build
	@mkdir -p $(ROOT)/BIN $(ROOT)/MASTER $(ROOT)/TEMPLATE $(ROOT)/EXTRACT $(ROOT)/SENDTO $(ROOT)/LOG
	@cp -f $(BUILD)/app/velakt3 $(ROOT)/BIN/velakt3
	@if [ -d resources/MASTER ]; then cp -rn resources/MASTER/. $(ROOT)/MASTER/; fi
	@if [ -d resources/TEMPLATE ]; then cp -rn resources/TEMPLATE/. $(ROOT)/TEMPLATE/; fi
	cd $(ROOT)/BIN && if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then ./velakt3 $(ARGS); \
	  else xvfb-run -a -s "-screen 0 1280x1024x24" ./velakt3 $(ARGS); fi

bench: build
	@for b in $(BUILD)/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" --benchmark_min_time=0.2 || exit 1; fi; done

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DVELA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: bootstrap $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) --target fuzz_all

fuzz-smoke: fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS) smoke

fuzz: fuzz-build
	@scripts/run-fuzz $(FUZZ_BUILD)/fuzz 300

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
