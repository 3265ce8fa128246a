# The README's commands. Everything else is CMake's.
BUILD := build
SANITIZED := build-asan
JOBS := $(shell nproc)

.PHONY: build run test clean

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
	cmake -S . -B $(SANITIZED) -DBUILD_TESTING=ON -DSELFSIM_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(SANITIZED) -j $(JOBS)
	ctest --test-dir $(SANITIZED) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZED)
