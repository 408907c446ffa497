# The two commands of the quick start: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test test-asan issue clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Reads the bundled issue, from its folder.
run: build
	cd issue && ../$(BUILD)/quox2 $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUOX2_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Remakes issue/QUOX02.DAT from issue/preamble.txt and issue/articles.
issue: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target issue

clean:
	rm -rf $(BUILD) build-asan

# Installs the program, its manual page and the bundled issue under PREFIX;
# DESTDIR, when given, stages the whole tree under it (for packaging).
PREFIX ?= /usr/local
.PHONY: install
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Benchmarks of quox2 against less, side by side (bench/README.md); never part
# of `make test`. Options go in BENCH_ARGS, e.g. BENCH_ARGS="--runs 3";
# BENCH_ARGS="--readme bench/README.md" also writes the table there.
.PHONY: bench
bench: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target quox2 quox2_bench
	$(BUILD)/bench/quox2_bench $(BENCH_ARGS)

# Fuzzing with clang's libFuzzer (fuzz/README.md): builds the targets in
# build-fuzz, then runs each for FUZZ_SECONDS (0: replays the seed corpora).
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-clean
fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOX2_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean: fuzz-clean
fuzz-clean:
	rm -rf build-fuzz
