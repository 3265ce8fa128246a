# The README's commands. Everything else is CMake's.
BUILD := build
BENCH_BUILD := build-bench
JOBS := $(shell nproc)

.PHONY: build run test bench clean

build:
	scripts/bootstrap build
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/gencurve

test:
	scripts/bootstrap test
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A build of its own, so that the test build needs none of the bench's packages.
bench:
	scripts/bootstrap bench
	cmake -S . -B $(BENCH_BUILD) -DSELFSIM_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/selfsim_bench

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
