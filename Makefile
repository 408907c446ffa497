# SPDX-License-Identifier: GPL-2.0-or-later
# The two commands of the quick start: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
# Where `make install` puts the program; the reader is built knowing it.
# A space in it is kept (make's own path functions would split it there);
# a character the shell or make would take for its own is refused.
PREFIX ?= /usr/local
ifeq ($(strip $(value PREFIX)),)
$(error PREFIX is empty: give the folder to install under, e.g. PREFIX=/usr/local)
endif
ifneq ($(strip $(foreach c,' " \ ` $$,$(findstring $(c),$(value PREFIX)))),)
$(error PREFIX '$(value PREFIX)' holds a quote, a backslash, a backquote or a $$: choose a folder without them)
endif
override PREFIX := $(shell realpath -m -- '$(PREFIX)')

# The compiler asked for (CXX in the environment or on the command line), as
# a full path; empty when make's default stands.
ASKED_CXX := $(if $(filter environment command line,$(origin CXX)),$(shell command -v '$(CXX)'))

.PHONY: all build run test test-asan issue clean install install-strip uninstall dist deb bench fuzz fuzz-long fuzzers fuzz-clean \
  format web test-web test-page-units bench-web web-test-prerequisites FORCE

all: build

# $(call compiler_of,DIR): a build folder configured with another compiler
# than CXX asks for is configured again, from scratch, and make says so;
# CMake itself never changes the compiler of a folder once configured.
define compiler_of
@if [ -n "$(ASKED_CXX)" ] && [ -f "$(1)/CMakeCache.txt" ]; then \
  was=$$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$(1)/CMakeCache.txt"); \
  if [ "$$(realpath -m -- "$$was")" != "$$(realpath -m -- "$(ASKED_CXX)")" ]; then \
    echo "$(1) was configured with $$was; CXX=$(CXX) asks for $(ASKED_CXX): configuring $(1) again"; \
    rm -rf "$(1)/CMakeCache.txt" "$(1)/CMakeFiles" "$(1)/configured.stamp"; \
  fi; \
fi
endef

# The stamp is written only once CMake has configured and generated the build
# folder: after a configure that failed (a missing package), the next make
# configures again, from a fresh cache. Every target that builds in $(BUILD)
# first looks at the compiler.
$(BUILD)/configured.stamp: FORCE
	$(call compiler_of,$(BUILD))
	@test -f "$@" || $(MAKE) --no-print-directory configure-build

.PHONY: configure-build
configure-build:
	@command -v cmake >/dev/null || { echo "cmake not found: apt-get install cmake" >&2; exit 1; }
	rm -f "$(BUILD)/CMakeCache.txt"
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	touch "$(BUILD)/configured.stamp"

FORCE:

# The reader, its picture maker and make_issue; no test program.
build: $(BUILD)/configured.stamp
	cmake --build "$(BUILD)" -j $(JOBS)

# Reads the bundled issue, from its folder. Builds the reader only.
run: $(BUILD)/configured.stamp
	cmake --build "$(BUILD)" -j $(JOBS) --target quox2
	cd issue && "$(if $(filter /%,$(BUILD)),,$(CURDIR)/)$(BUILD)/quox2" $(ARGS)

# The tests' prerequisites are optional at configure. $(call tests_ready,DIR):
# when some were missing there, looks for them again; stops naming the
# packages to install if some still are.
define tests_ready
	@if [ -f "$(1)/tests-missing.txt" ]; then cmake "$(1)" >/dev/null; fi
	@if [ -f "$(1)/tests-missing.txt" ]; then \
	  echo "The tests need more packages: apt-get install $$(cat "$(1)/tests-missing.txt")" >&2; \
	  exit 1; fi
endef

# $(call ctest_in,DIR): every test, then the reason of each one skipped
# (ctest itself shows it only with -V), keeping ctest's status.
define ctest_in
	@status=0; ctest --test-dir "$(1)" --output-on-failure --no-tests=error -j $(JOBS) || status=$$?; \
	awk '/: Skipped$$/ { skipping = 1; why = ""; next } \
	  skipping && /^\[  SKIPPED \]/ { print "skipped: " $$4 ": " why; skipping = 0; next } \
	  skipping { why = why (why == "" ? "" : " ") $$0 }' "$(1)/Testing/Temporary/LastTest.log"; \
	exit $$status
endef

test: $(BUILD)/configured.stamp
	$(call tests_ready,$(BUILD))
	cmake --build "$(BUILD)" -j $(JOBS) --target all test_programs
	$(call ctest_in,$(BUILD))

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	$(call compiler_of,build-asan)
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUOX2_SANITIZE=ON
	$(call tests_ready,build-asan)
	cmake --build build-asan -j $(JOBS) --target all test_programs
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(MAKE) --no-print-directory ctest-asan

.PHONY: ctest-asan
ctest-asan:
	$(call ctest_in,build-asan)

# Remakes issue/QUOX02.DAT from issue/preamble.txt and issue/articles.
issue: $(BUILD)/configured.stamp
	cmake --build "$(BUILD)" --target issue

# Every build folder, and the page's test packages (npm ci brings them back).
clean: fuzz-clean
	rm -rf "$(BUILD)" build-asan $(WEB_BUILD) tests/web/node_modules build-dist build-deb quox2-*.tar.gz

# clang-format (.clang-format at the root) over the C++ sources git tracks.
format:
	@command -v clang-format >/dev/null || { echo "clang-format not found: apt-get install clang-format" >&2; exit 1; }
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

# Installs the program, its manual page and the bundled issue under PREFIX;
# DESTDIR, when given, stages the whole tree under it (for packaging). As GNU
# asks, `make install` keeps the program's symbols and `make install-strip`
# strips them. The reader is built again when PREFIX changed: it names the
# installed issue when QUOX02.DAT is not in the current folder. The folders
# the install makes are listed in $(BUILD)/install_folders.txt, deepest
# first, for `make uninstall`.
INSTALL_FOLDERS := bin share/man/man1 share/quox2
install: INSTALL_STRIP :=
install-strip: INSTALL_STRIP := --strip
install install-strip: $(BUILD)/configured.stamp
	@grep -qxF 'CMAKE_INSTALL_PREFIX:PATH=$(PREFIX)' "$(BUILD)/CMakeCache.txt" || \
	  cmake "$(BUILD)" -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	cmake --build "$(BUILD)" -j $(JOBS) --target quox2
	@for sub in $(INSTALL_FOLDERS); do d="$(PREFIX)/$$sub"; \
	  while [ "$$d" != / ] && [ ! -d "$(DESTDIR)$$d" ]; do echo "$$d"; d=$$(dirname -- "$$d"); done; \
	done | { [ ! -f "$(BUILD)/install_folders.txt" ] || cat "$(BUILD)/install_folders.txt"; cat; } | \
	  awk '!seen[$$0]++ { print length($$0) "\t" $$0 }' | sort -rn | cut -f2- > "$(BUILD)/install_folders.new"
	@mv "$(BUILD)/install_folders.new" "$(BUILD)/install_folders.txt"
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD)" $(INSTALL_STRIP)

# Removes what the last `make install` from this build folder put there, as
# listed in its install_manifest.txt (under the same DESTDIR), and then the
# folders that install made, where they are left empty.
uninstall:
	@test -f "$(BUILD)/install_manifest.txt" || \
	  { echo "nothing to uninstall: $(BUILD)/install_manifest.txt is written by make install" >&2; \
	    exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  echo "rm $(DESTDIR)$$f"; rm -f -- "$(DESTDIR)$$f"; done < "$(BUILD)/install_manifest.txt"
	@if [ -f "$(BUILD)/install_folders.txt" ]; then \
	  while IFS= read -r d || [ -n "$$d" ]; do \
	    if [ -d "$(DESTDIR)$$d" ] && rmdir -- "$(DESTDIR)$$d" 2>/dev/null; then echo "rmdir $(DESTDIR)$$d"; fi; \
	  done < "$(BUILD)/install_folders.txt"; fi
	rm -f "$(BUILD)/install_manifest.txt" "$(BUILD)/install_folders.txt"

# Benchmarks of quox2 against less, side by side (bench/README.md); never part
# of `make test`. Options go in BENCH_ARGS, e.g. BENCH_ARGS="--runs 3";
# BENCH_ARGS="--readme bench/README.md" also writes the table there.
bench: $(BUILD)/configured.stamp
	$(call tests_ready,$(BUILD))
	cmake --build "$(BUILD)" -j $(JOBS) --target quox2 quox2_bench
	"$(BUILD)/bench/quox2_bench" $(BENCH_ARGS)

# Fuzzing with clang's libFuzzer (fuzz/README.md): builds the targets in
# build-fuzz, then runs each for FUZZ_SECONDS (0: replays the seed corpora).
FUZZ_SECONDS ?= 60
fuzz: fuzzers
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# A long run of every target on all cores (FUZZ_WORKERS for fewer), HOURS
# shared between them; each target's run is recorded in fuzz/README.md.
# Each target runs on independent workers sharing one corpus, which the run
# leaves minimised in fuzz/corpus/TARGET (to commit): the next run resumes it.
fuzz-long: fuzzers
	@test -n "$(HOURS)" || { echo "make fuzz-long needs HOURS, e.g. make fuzz-long HOURS=8" >&2; exit 2; }
	fuzz/long.sh build-fuzz "$(HOURS)"

fuzzers:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOX2_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzzers

fuzz-clean:
	rm -rf build-fuzz

# --- the reader in a web page (web/, tests/web/) ---------------------------------
# `make web` writes build-web/quox2.html, one file that opens from disk; it
# needs Debian's emscripten and console-data (installed when run as root).
# `make test-web` runs the page in headless Chromium and Firefox ESR (tests/web/README.md);
# `make bench-web` measures it, and scores it with Lighthouse over a static
# server with gzip on loopback (tests/web/lighthouse.js): its performance is
# speed, which tests never judge. Neither is part of `make test`.
WEB_BUILD := build-web
# Debian's emcc finds Debian's acorn only on this path when the installed
# node is not Debian's own.
WEB_ENV := NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs
WEB_TEST_ENV := QUOX2_PAGE="$(CURDIR)/$(WEB_BUILD)/quox2.html" \
  QUOX2_REFERENCE="$(CURDIR)/$(BUILD)/web_reference" QUOX2_ISSUE="$(CURDIR)/issue"

web:
	@web/need.sh web
	@test -f "$(WEB_BUILD)/CMakeCache.txt" || \
	  $(WEB_ENV) emcmake cmake -S web -B "$(WEB_BUILD)" -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build "$(WEB_BUILD)" -j $(JOBS)
	@ls -l "$(WEB_BUILD)/quox2.html"

# The page's tests also run the routines on the scripted device
# (tests/web/reference.cpp), built in $(BUILD).
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	@web/need.sh test
	cd tests/web && npm ci --no-audit --no-fund
	@touch $@

web-test-prerequisites: web $(BUILD)/configured.stamp tests/web/node_modules/.package-lock.json
	cmake --build "$(BUILD)" -j $(JOBS) --target web_reference

# The page scripts' pure parts (key codes, the cell reader, the query's
# words) under node's test runner, with no browser (tests/page_units/).
test-page-units: web
	cd tests/page_units && QUOX2_PAGE="$(CURDIR)/$(WEB_BUILD)/quox2.html" node --test

# The units, then the whole suite in each browser, one after the other.
WEB_BROWSERS ?= chromium firefox
test-web: web-test-prerequisites test-page-units
	@cd tests/web && for browser in $(WEB_BROWSERS); do echo "--- the page in $$browser"; \
	  $(WEB_TEST_ENV) QUOX2_BROWSER=$$browser node --test --test-concurrency=1 || exit 1; done

bench-web: web-test-prerequisites
	cd tests/web && $(WEB_TEST_ENV) node bench.js $(BENCH_ARGS)
	cd tests/web && $(WEB_TEST_ENV) node lighthouse.js

# --- releases: the tarball and the Debian package --------------------------------
# The version is said once, in VERSION (its first line that starts with a digit).
VERSION := $(shell sed -n '/^[0-9]/{p;q;}' VERSION)
DIST := quox2-$(VERSION)

# `make dist` writes $(DIST).tar.gz from the last commit, the same bytes every
# time: the names sorted, every time the commit's, owner and group 0, modes
# from git's, gzip with no name or time of its own. Changes not yet
# committed are left out, and make says so.
dist:
	@git rev-parse --verify -q HEAD >/dev/null || \
	  { echo "make dist needs the git clone: it packs the last commit" >&2; exit 1; }
	@git diff --quiet HEAD || echo "make dist: changes not committed are left out of $(DIST).tar.gz" >&2
	rm -rf build-dist && mkdir build-dist
	git archive --format=tar --prefix="$(DIST)/" HEAD | tar -x -C build-dist
	tar -c -C build-dist --sort=name --format=gnu --mtime="@$$(git log -1 --format=%ct)" \
	  --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX "$(DIST)" | gzip -n -9 > "$(DIST).tar.gz"
	rm -rf build-dist
	@ls -l "$(DIST).tar.gz"

# `make deb` builds the Debian package (debian/) from the tarball, in
# build-deb/, where the .deb files are left. DEB_BUILD_OPTIONS is taken as
# dpkg-buildpackage takes it (nocheck, nostrip, parallel=N); without
# parallel=N the build uses JOBS.
DEB_PARALLEL := $(if $(findstring parallel=,$(DEB_BUILD_OPTIONS)),,-J$(JOBS))
deb: dist
	@command -v dpkg-buildpackage >/dev/null || \
	  { echo "dpkg-buildpackage not found: apt-get install dpkg-dev debhelper" >&2; exit 1; }
	rm -rf build-deb && mkdir build-deb
	cp "$(DIST).tar.gz" "build-deb/quox2_$(VERSION).orig.tar.gz"
	tar -x -z -C build-deb -f "$(DIST).tar.gz"
	cd "build-deb/$(DIST)" && dpkg-buildpackage -us -uc -b $(DEB_PARALLEL)
	@ls -l build-deb/*.deb

# --- the reader in real terminal emulators (tests/terminals/run.sh) ---------------
# Each terminal under its own Xvfb, typed into with xdotool, its window taken
# with import and compared with the Ctrl-L redraw; GNU screen and tmux inside
# xterm. Never part of `make test`. As root the prerequisites install the
# packages it needs, as the page's do; konsole is tried and left out if it
# does not install. TERMINALS=... runs some of them.
TERMINAL_PACKAGES := xvfb xdotool imagemagick x11-apps fonts-dejavu-core xterm kitty alacritty \
  rxvt-unicode stterm xfce4-terminal dbus-daemon screen tmux
.PHONY: test-terminals terminals-test-prerequisites
terminals-test-prerequisites: $(BUILD)/configured.stamp
	@if [ "$$(id -u)" = 0 ]; then \
	  missing=$$(for p in $(TERMINAL_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	  if [ -n "$$missing" ]; then DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; fi; \
	  dpkg -s konsole >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends konsole || \
	    echo "konsole did not install: its case is skipped"; \
	fi
	cmake --build "$(BUILD)" -j $(JOBS) --target quox2

test-terminals: terminals-test-prerequisites
	tests/terminals/run.sh "$(BUILD)/quox2" issue $(TERMINALS)
