# Wrapper over CMake: set-up (packages, ROM images), build in build/, tests, benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench fuzz-asan tsan clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

run: build
	./$(BUILD)/talvoc $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; "$$b" || exit 1; done

# The file readers' fuzz tests and the assembler's robustness tests under
# AddressSanitizer, ten times longer.
fuzz-asan: setup
	@cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVOC_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS) --target test_files test_assembler test_magnify -- --no-print-directory
	TALVOC_FUZZ_SCALE=10 ./$(BUILD)-asan/tests/test_files --gtest_filter='*Fuzz*'
	TALVOC_FUZZ_SCALE=10 ./$(BUILD)-asan/tests/test_assembler --gtest_filter='Robustness*'
	./$(BUILD)-asan/tests/test_magnify

# The tests of the display thread, the emulation pump, the single-instance
# lock and the sound player under ThreadSanitizer (light optimisation, line
# tables only: the build stays quick).
tsan: setup
	@cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DTALVOC_TSAN=ON >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target test_threads -- --no-print-directory
	TALVOC_ROM_DIR=$(CURDIR)/$(BUILD)/roms TSAN_OPTIONS=halt_on_error=1 ./$(BUILD)-tsan/tests/test_threads

clean:
	rm -rf $(BUILD)
