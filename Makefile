# Wrapper over CMake: set-up (packages, ROM images), build in build/, tests, benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench fuzz-asan clean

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
	@cmake --build $(BUILD)-asan -j $(JOBS) --target test_files test_assembler -- --no-print-directory
	TALVOC_FUZZ_SCALE=10 ./$(BUILD)-asan/tests/test_files --gtest_filter='*Fuzz*'
	TALVOC_FUZZ_SCALE=10 ./$(BUILD)-asan/tests/test_assembler --gtest_filter='Robustness*'

clean:
	rm -rf $(BUILD)
