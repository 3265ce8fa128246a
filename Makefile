# The README's commands. Everything else is CMake's.
BUILD := build
CHECKED := build-check
BENCH_BUILD := build-bench
SANITIZED := build-asan
PORTABLE := build-portable
CROSS := build-arm64
THREAD_SANITIZED := build-tsan
WEB := build-web
JOBS := $(shell nproc)

.PHONY: build run check test test-cross test-web cross web serve bench clean

# Quiet when nothing changed: configured only the first time (a build configures itself
# anew when a CMakeLists.txt changes), and no commands or directories told.
MAKEFLAGS += --no-print-directory
build:
	@scripts/bootstrap build
	@[ -f $(BUILD)/Makefile ] || cmake -S . -B $(BUILD)
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/gencurve

# Installing, the .deb, and the README's pictures, drawn from the example answers.
PREFIX := /usr/local
.PHONY: install uninstall package images

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# What install put into PREFIX, and nothing else.
uninstall: build
	scripts/uninstall $(BUILD) $(PREFIX)

# ARCH=arm64 makes the arm64 .deb from the cross build instead.
ARCH :=
package: $(if $(filter arm64,$(ARCH)),cross,build)
	scripts/bootstrap package
	cd $(if $(filter arm64,$(ARCH)),$(CROSS),$(BUILD)) && cpack

# Each file of docs/examples is the answers of the program its name begins with, up to
# the first '-'; its picture in docs/images has its name.
images: build
	for answers in docs/examples/*.txt; do \
	    name=$$(basename $$answers .txt); \
	    SELFSIM_DRIVER=none SELFSIM_SIZE=640x480 SELFSIM_OUTPUT=docs/images/$$name.png \
	        $(BUILD)/bin/$${name%%-*} < $$answers > /dev/null || exit 1; \
	done

# The quick loop after a change: the default build's unit tests and its figures (the
# programs' own tests and the README's pictures), in a folder of its own so that $(BUILD)
# stays the programs alone, with only the packages these need.
QUICK := -L '^(unit|figures)$$'
QUICK_TARGETS := gencurve sqcurve triangle screen_tests platform_tests \
    gencurve_program_tests sqcurve_program_tests triangle_program_tests readme_images_test
check:
	scripts/bootstrap check
	cmake -S . -B $(CHECKED) -DBUILD_TESTING=ON -DSELFSIM_WERROR=ON
	cmake --build $(CHECKED) -j $(JOBS) --target $(QUICK_TARGETS)
	ctest --test-dir $(CHECKED) --output-on-failure -j $(JOBS) $(QUICK)

# Everything, as CI runs it; then what the tests must leave as they found it, compared
# with what it was before the first, and no process of the run left running: every
# command of the run carries the run's mark.
UNTOUCHED := $(BUILD)/untouched.txt
test: export LEAVES_NO_TRACE_RUN := $(shell date +%s.%N)
test:
	scripts/bootstrap test
	mkdir -p $(BUILD)
	tests/leaves_no_trace.sh record $(UNTOUCHED)
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON -DSELFSIM_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(SANITIZED) -DBUILD_TESTING=ON -DSELFSIM_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(SANITIZED) -j $(JOBS)
	# readme_commands builds a copy of its own, unsanitized, install and package pack the same
	# files as the first build's, and bootstrap runs no program: once is enough.
	ctest --test-dir $(SANITIZED) --output-on-failure -j $(JOBS) -E '^(readme_commands|install|package|bootstrap)$$'
	# The threads alone under ThreadSanitizer: a small build of the programs, their test and the crew's.
	cmake -S . -B $(THREAD_SANITIZED) -DBUILD_TESTING=ON -DSELFSIM_THREAD_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(THREAD_SANITIZED) -j $(JOBS) --target gencurve sqcurve triangle threads_tests
	ctest --test-dir $(THREAD_SANITIZED) --output-on-failure -j $(JOBS) -R '(^|/)(drawing_threads|crew)'
	# The extended arithmetic without the x87: the unit tests, the programs' figures, and the
	# figures compared with the first build's; the screens and signals are the first build's.
	cmake -S . -B $(PORTABLE) -DBUILD_TESTING=ON -DSELFSIM_WERROR=ON -DSELFSIM_NO_X87=ON \
	    -DSELFSIM_REFERENCE_BIN_DIR=$(CURDIR)/$(BUILD)/bin
	cmake --build $(PORTABLE) -j $(JOBS) --target $(QUICK_TARGETS)
	ctest --test-dir $(PORTABLE) --output-on-failure -j $(JOBS) $(QUICK)
	$(MAKE) test-cross
	$(MAKE) test-web
	tests/leaves_no_trace.sh compare $(UNTOUCHED)

# The programs built for arm64, a CPU without the x87, run under user-mode emulation: the
# README's figures, edge cases and 50 random figures as SVG, byte for byte as on x86-64;
# and the arm64 .deb, checked by lintian.
test-cross: build
	$(MAKE) package ARCH=arm64
	tests/same_figures.sh . $(BUILD)/bin $(CROSS)/bin 50 qemu-aarch64
	tests/private_home.sh lintian --fail-on error $(CROSS)/selfsim_*_arm64.deb

# The programs built for the browser, with the arithmetic without the x87, as one page:
# $(WEB)/index.html, to open from the file system or from make serve.
WEB_OPTIONS :=
web: export NODE_PATH = /usr/share/nodejs
web:
	scripts/bootstrap web
	emcmake cmake -S . -B $(WEB) -DSELFSIM_NO_X87=ON $(WEB_OPTIONS)
	cmake --build $(WEB) -j $(JOBS)

# The page on this machine alone.
PORT := 8000
serve: web
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB) $(PORT)

# The browser build under node: the README's figures, edge cases and 50 random figures as
# SVG, byte for byte as the first build's; then its page in a headless Chromium, used as a
# person would, its pixels and files the first build's, screenshots of what it did left in
# $(WEB) (page.png, page-*.png).
test-web: build
	$(MAKE) web WEB_OPTIONS=-DSELFSIM_WERROR=ON
	tests/same_figures.sh . $(BUILD)/bin $(WEB)/bin 50 node tests/web/run_in_node.js
	tests/private_home.sh /usr/bin/python3 tests/web/page_test.py $(WEB)/index.html $(BUILD)/bin . $(WEB)
	tests/private_home.sh /usr/bin/python3 tests/web/engine_test.py $(WEB)/index.html $(BUILD)/bin

cross:
	scripts/bootstrap cross
	cmake -S . -B $(CROSS) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DSELFSIM_WERROR=ON
	cmake --build $(CROSS) -j $(JOBS)

# A build of its own, so that the test build needs none of the bench's packages; the
# report goes to docs/performance.md.
bench:
	scripts/bootstrap bench
	cmake -S . -B $(BENCH_BUILD) -DSELFSIM_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/selfsim_bench docs/performance.md

clean:
	rm -rf $(BUILD) $(CHECKED) $(SANITIZED) $(THREAD_SANITIZED) $(PORTABLE) $(BENCH_BUILD) $(CROSS) $(WEB)
