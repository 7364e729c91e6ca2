# make run   builds Badgeway and starts it.
# make test  lints the page, runs every test and builds everything on the way.
# make lint  lints the page's modules and the Node unit tests.
# make unit  runs the Node unit tests of the page's pure logic.
# make bench prints the benchmark figures.
# make fuzz  runs the readers of files from others under the fuzzer: for
#            FUZZ_MINUTES (5 by default) or FUZZ_INPUTS inputs, from a new seed
#            each run; FUZZ_SEED and FUZZ_ONLY replay the input a fault names.
# make soak  kills the program at random moments under a scripted user who
#            edits every 300 ms, SOAK_KILLS times (100 by default; make test
#            runs a few), and prints how far the kept draft lagged behind.
# make dist  builds the release archives for Windows and Linux into dist/.
# make dist-check checks the release archives: make dist twice, the same
#            bytes, and each program run from its unpacked archive (CI runs
#            it once, before make test).
# Each target installs what it needs first (Debian packages, npm packages from
# the lock file) and skips what is already there.

SHELL := /bin/bash
BUILD ?= build
BUILD_WIN ?= build-win
# The release builds keep folders of their own, so make dist leaves the
# development builds as they are.
BUILD_DIST ?= build-dist
BUILD_DIST_WIN ?= build-dist-win
DIST ?= dist
JOBS ?= $(shell nproc)

BUILD_PACKAGES := g++ cmake make libboost-dev clang lld
RUN_PACKAGES   := $(BUILD_PACKAGES) xdg-utils
# No xdg-utils here on purpose: the tests put a stand-in opener on PATH.
TEST_PACKAGES  := $(BUILD_PACKAGES) libgtest-dev python3 python3-ezdxf librecad librsvg2-bin util-linux chromium qpdf poppler-utils unzip zip \
                  g++-mingw-w64-x86-64-posix wine wine64
BENCH_PACKAGES := $(BUILD_PACKAGES) python3 wrk nginx-light chromium
DIST_PACKAGES  := $(BUILD_PACKAGES) g++-mingw-w64-x86-64-posix python3
DIST_CHECK_PACKAGES := $(DIST_PACKAGES) wine wine64

# Every file in the release archives is dated by the last commit, so the same
# commit gives the same archives; outside git, by a fixed day.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || echo 1767225600)

.PHONY: run test lint unit fuzz soak bench build build-win dist dist-check setup-run setup-test setup-bench setup-dist \
        setup-dist-check clean

define apt_install
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing >/dev/null; \
	fi
endef

# The page's fonts and its bundler (esbuild) come from npm packages, so every
# build needs node_modules; so does the linter.
# The browser tests and page benchmarks drive Debian's Chromium; never download one.
define npm_install
	@if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then \
	  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; \
	fi
endef

setup-run:
	$(call apt_install,$(RUN_PACKAGES))

setup-test:
	$(call apt_install,$(TEST_PACKAGES))
	$(npm_install)

setup-bench:
	$(call apt_install,$(BENCH_PACKAGES))
	$(npm_install)

setup-dist:
	$(call apt_install,$(DIST_PACKAGES))
	$(npm_install)

setup-dist-check:
	$(call apt_install,$(DIST_CHECK_PACKAGES))
	$(npm_install)

# The Linux build's tests run the Windows build under Wine from here.
build:
	$(npm_install)
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBADGEWAY_TESTS=ON \
	  -DBADGEWAY_WIN_EXE=$(abspath $(BUILD_WIN))/badgeway.exe >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-win:
	$(npm_install)
	cmake -S . -B $(BUILD_WIN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	cmake --build $(BUILD_WIN) -j $(JOBS) --target badgeway

run: setup-run
	$(npm_install)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBADGEWAY_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target badgeway
	./$(BUILD)/badgeway

# Badgeway-VERSION-windows-x64.zip, badgeway-VERSION-linux-x86_64.tar.gz and
# their SHA256SUMS, the version being CMakeLists.txt's. Each build's dist
# target packs its own archive.
dist: setup-dist
	rm -rf $(DIST)
	cmake -S . -B $(BUILD_DIST) -DCMAKE_BUILD_TYPE=Release -DBADGEWAY_TESTS=OFF -DBADGEWAY_RELEASE=ON \
	  -DBADGEWAY_DIST_DIR=$(abspath $(DIST)) >/dev/null
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cmake --build $(BUILD_DIST) -j $(JOBS) --target dist
	cmake -S . -B $(BUILD_DIST_WIN) -DCMAKE_BUILD_TYPE=Release -DBADGEWAY_RELEASE=ON \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBADGEWAY_DIST_DIR=$(abspath $(DIST)) >/dev/null
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cmake --build $(BUILD_DIST_WIN) -j $(JOBS) --target dist
	cd $(DIST) && LC_ALL=C sha256sum *.zip *.tar.gz > SHA256SUMS

# The archives as a user gets them: make dist twice into folders of its own,
# the same bytes both times, each archive unpacked and its program run from
# there, Badgeway.exe under Wine. Not part of make test: it builds the release
# twice over, and CI runs it once.
# A run that could not start Badgeway.exe (no Wine) is not a pass.
dist-check: setup-dist-check
	@python3 tests/e2e/dist_e2e.py || { status=$$?; \
	  if [ $$status = 77 ]; then echo "dist-check: Badgeway.exe was not run: Wine is missing" >&2; fi; exit $$status; }

# The linter and the unit tests need neither a build nor a browser, so they
# run first and stop the rest when they fail. CTest's summary ends the output.
test: setup-test lint unit build build-win
	cd $(BUILD) && ctest --output-on-failure -j 2 --timeout 900

lint:
	$(npm_install)
	npm run --silent lint

# Named files, not the folder: later Node versions read the arguments as
# patterns and no longer search a folder. No test files at all is a failure.
unit:
	@ls tests/node/*.test.mjs >/dev/null 2>&1 || { echo "No unit tests: nothing matches tests/node/*.test.mjs" >&2; exit 1; }
	node --test tests/node/*.test.mjs

FUZZ_MINUTES ?=
FUZZ_INPUTS ?=
FUZZ_SEED ?=
FUZZ_ONLY ?=
fuzz:
	$(npm_install)
	node tests/node/fuzz.mjs --minutes "$(FUZZ_MINUTES)" --inputs "$(FUZZ_INPUTS)" --seed "$(FUZZ_SEED)" --only "$(FUZZ_ONLY)"

SOAK_KILLS ?= 100
soak: setup-test build
	BADGEWAY_BIN=$(CURDIR)/$(BUILD)/badgeway BADGEWAY_SOAK_KILLS=$(SOAK_KILLS) npx playwright test tests/browser/draft-soak.spec.js

bench: setup-bench
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DBADGEWAY_TESTS=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target badgeway
	bench/run $(BUILD)/badgeway
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/editor-drag.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/letter-draw.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/pdf-export.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/picture-memory.js
	node bench/sheet-counts.mjs
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/names.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/open-work.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/name-photos.js
	BADGEWAY_BIN=$(BUILD)/badgeway node bench/decode-floor.js

clean:
	rm -rf $(BUILD) $(BUILD_WIN) $(BUILD_DIST) $(BUILD_DIST_WIN) $(DIST)
