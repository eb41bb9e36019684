# Quorvant: make run | make test | make bench | make fuzz
JOBS ?= $(shell nproc)
export LC_ALL := C.UTF-8

BUILD := build
ASAN := build-asan
TSAN := build-tsan
BENCH := build-bench
FUZZ := build-fuzz
CMAKE_GEN := -G Ninja

.PHONY: deps build run test test-main test-asan test-tsan bench bench-run fuzz clean

deps:
	@bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The program reads its pictures from the working directory. Only the
# program and what it links are built here, no test.
run: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvant
	cd images && "$(CURDIR)/$(BUILD)/app/quorvant"

# Logic tests run headless with gui_mode clear; each dialog test starts a
# virtual X server of its own (tests/support/own_display.sh), so they run in
# parallel with the rest. The long test executables run as several tests,
# each a share of their cases (tests/CMakeLists.txt).
# Sanitizer runs first, so that the closing summary is the whole suite's.
test: deps test-tsan test-asan test-main

test-main:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && bash $(CURDIR)/tests/support/ctest_with_skips.sh --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUORVANT_SANITIZE=address,undefined >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE slow

# Thread-using tests only (label "threads"), under ThreadSanitizer; only
# their executables (test_<name>, whose shares are <name>.2 ...) are built in
# this tree.
test-tsan:
	cmake -S . -B $(TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANT_SANITIZE=thread >/dev/null
	cmake --build $(TSAN) -j $(JOBS) --target \
	  $$(cd $(TSAN) && ctest -N -L threads | sed -n 's/^ *Test *#[0-9]*: *\([^.]*\).*$$/test_\1/p' | sort -u)
	cd $(TSAN) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -L threads

bench: deps
	cmake -S . -B $(BENCH) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQUORVANT_TESTS=OFF -DQUORVANT_BENCH=ON >/dev/null
	cmake --build $(BENCH) -j $(JOBS)
	@$(MAKE) --no-print-directory bench-run

# Runs every benchmark built in $(BENCH); one that fails fails the run, after
# the others have run.
bench-run:
	@rc=0; for b in $(BENCH)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  echo "== $$b"; \
	  "$$b" --benchmark_min_time=0.2 || { echo "FAILED: $$b"; rc=1; }; \
	done; exit $$rc

FUZZ_SECONDS ?= 20
fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANT_TESTS=OFF -DQUORVANT_FUZZ=ON -DQUORVANT_SANITIZE=address,undefined >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)
	@bash scripts/run-fuzz $(FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(BENCH) $(FUZZ) build-tools
