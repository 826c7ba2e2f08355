# Wrapper over CMake: set-up (packages, ROM images), build in build/, tests, benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench help-pictures san-configure fuzz-asan fuzz-build fuzz tsan clean

# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer, with
# clang: its float-to-integer checks, and the libFuzzer targets).
SAN_BUILD = $(BUILD)-asan
# How long make fuzz runs each fuzz target, in seconds.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = tap tzx sna z80 bas session settings archive assembler program_area handoff picture \
  selection udg dropped binary_import include tape_import paste importer import_screen

all: build

setup:
	@bash scripts/setup.sh

# Ninja compiles the objects of higher layers while the lower libraries link.
# A build folder made earlier by another generator is configured anew. CI
# builds (CI=true) treat every warning as an error.
CMAKE_FLAGS = -G Ninja $(if $(filter true,$(CI)),-DTALVOC_WERROR=ON)
define fresh_generator
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(1)/CMakeCache.txt; then \
	  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi
endef

configure: setup
	$(call fresh_generator,$(BUILD))
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/talvoc $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every benchmark, its output kept in $(BUILD)/bench-logs; one that fails, or
# reports an error (a result that is wrong), stops the run. At the end the
# table of every measure with a goal or a peer ("| ..." lines of the logs;
# a measure with a peer comes from runs that alternate the two), each with
# the spread of the figure its goal is on, and the goals missed: those NOT
# MET, those NOT MEASURED (the spread crosses the goal, or the figure is
# one that cannot be) and those NOT RUN (a goal whose benchmark did not run,
# when no filter narrowed the run: BENCHMARK_FILTER in the environment
# narrows every bench, and what it leaves out is not counted). A miss does
# not stop the run, every bench runs and the table is whole, but make bench
# then exits with status 2.
BENCH_MISSED = -e ': NOT MET |$$' -e ': NOT MEASURED ([^|]*) |$$' -e ' NOT RUN |$$'
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@mkdir -p $(BUILD)/bench-logs
	@rm -f $(BUILD)/bench-logs/bench_*.log
	@for b in $(BUILD)/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b"; log="$(BUILD)/bench-logs/$$(basename $$b).log"; \
	  TALVOC_ROM_DIR=$(CURDIR)/$(BUILD)/roms "$$b" >"$$log" 2>&1; rc=$$?; cat "$$log"; \
	  if [ $$rc -ne 0 ] || grep -q "ERROR OCCURRED" "$$log"; then echo "bench FAILED: $$b"; exit 1; fi; \
	done
	@echo; echo "| Measure | TalvoC | Peer | Ratio | Spread | Goal |"; echo "|---|---|---|---|---|---|"
	@cat $(BUILD)/bench-logs/bench_*.log | grep '^| ' || true
	@rows=$$(cat $(BUILD)/bench-logs/bench_*.log | grep '^| ' | grep -vc ' NOT RUN (filtered out) |$$'); \
	filtered=$$(cat $(BUILD)/bench-logs/bench_*.log | grep -c '^| .* NOT RUN (filtered out) |$$'); \
	missed=$$(cat $(BUILD)/bench-logs/bench_*.log | grep '^| ' | grep -c $(BENCH_MISSED)); echo; \
	if [ "$$missed" -gt 0 ]; then \
	  echo "GOALS NOT MET: $$missed of $$rows:"; \
	  cat $(BUILD)/bench-logs/bench_*.log | grep '^| ' | grep $(BENCH_MISSED) | \
	    sed 's/^| \(.*\) | .* | .* | .* | \(.*\) | \(.*\) |$$/  \1 (\3; spread \2)/'; \
	  exit 2; \
	fi; \
	echo "All $$rows goals met$$([ "$$filtered" -gt 0 ] && echo ", $$filtered NOT RUN (filtered out)")."

# The pictures of the windows on their help pages, taken anew into help/images.
help-pictures: configure
	@cmake --build $(BUILD) -j $(JOBS) --target help_pictures
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen TALVOC_ROM_DIR=$(CURDIR)/$(BUILD)/roms \
	  TALVOC_HELP_PICTURES=$(CURDIR)/help/images ./tests/help_pictures

# The file and picture readers' fuzz tests, the assembler's robustness tests
# and the benchmarks' helper processes on what they read under
# AddressSanitizer, the fuzz tests ten times longer (light optimisation, line tables only:
# the build stays quick).
san-configure: setup
	$(call fresh_generator,$(SAN_BUILD))
	@cmake -S . -B $(SAN_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTALVOC_SANITIZE=ON >/dev/null

fuzz-asan: san-configure
	@cmake --build $(SAN_BUILD) -j $(JOBS) --target test_files test_assembler test_magnify test_graphics \
	  bas_reader picture_reader
	TALVOC_FUZZ_SCALE=10 ./$(SAN_BUILD)/tests/test_files --gtest_filter='*Fuzz*'
	bash tests/files/bench_helpers.sh ./$(SAN_BUILD)/bench/bas_reader ./$(SAN_BUILD)/bench/picture_reader
	TALVOC_FUZZ_SCALE=10 ./$(SAN_BUILD)/tests/test_graphics --gtest_filter='*Fuzz*:HandMadeBmp*:PictureLimits*'
	TALVOC_FUZZ_SCALE=10 ./$(SAN_BUILD)/tests/test_assembler --gtest_filter='Robustness*'
	./$(SAN_BUILD)/tests/test_magnify

# The libFuzzer targets, one per reader of outside input (fuzz/).
fuzz-build: san-configure
	@cmake --build $(SAN_BUILD) -j $(JOBS) --target fuzzers

# Each fuzz target for FUZZ_SECONDS, from its seed corpus (fuzz/corpus/<name>,
# left as it is: what a run finds goes to $(SAN_BUILD)/fuzz-corpus). A crash
# stops it and leaves its input in $(SAN_BUILD)/fuzz-crashes.
fuzz: fuzz-build
	@mkdir -p $(SAN_BUILD)/fuzz-crashes
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(SAN_BUILD)/fuzz-corpus/$$t; \
	  log=$(SAN_BUILD)/fuzz-crashes/$$t.log; \
	  if ./$(SAN_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2048 \
	       -max_len=200000 -print_final_stats=1 -artifact_prefix=$(SAN_BUILD)/fuzz-crashes/$$t- \
	       $(SAN_BUILD)/fuzz-corpus/$$t fuzz/corpus/$$t $$(test $$t = assembler && echo tests/assembler/data) \
	       >$$log 2>&1; then \
	    echo "fuzz $$t: $$(grep -m1 'stat::number_of_executed_units' $$log | awk '{print $$2}') runs, no fault"; \
	  else \
	    tail -n 60 $$log; echo "fuzz $$t: FAILED (input in $(SAN_BUILD)/fuzz-crashes)"; exit 1; \
	  fi; \
	done

# The tests of the display thread, the emulation pump, the single-instance
# lock and the sound player under ThreadSanitizer (light optimisation, line
# tables only: the build stays quick).
tsan: setup
	$(call fresh_generator,$(BUILD)-tsan)
	@cmake -S . -B $(BUILD)-tsan $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTALVOC_TSAN=ON >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target test_threads
	TALVOC_ROM_DIR=$(CURDIR)/$(BUILD)/roms TSAN_OPTIONS=halt_on_error=1 ./$(BUILD)-tsan/tests/test_threads

clean:
	rm -rf $(BUILD)
