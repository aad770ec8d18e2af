# korvan's make targets.
#   make run     installs what is missing, builds the program, runs it on the shipped example
#   make check   the fast loop: the Release build with its tests, every test on it (ctest)
#   make test    what CI runs: make check, then the sanitizer build and every test on it
#   make report  the HTML report of every example, in build/reports/
#   make bench   times the Release build on generated large inputs (bench/run.sh)
#   make memcheck, make fuzz: the robustness checks (Valgrind, libFuzzer)
#   make install, make uninstall: under PREFIX (default /usr/local), staged in DESTDIR
#   make deb     the Debian package, built into $(BUILD_DIR)/
# build, run, install and deb build the program alone (no test runner, no GoogleTest);
# check and test build the tests in the same folder, so that switching costs no rebuild.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup build run check test report bench memcheck fuzz clean install uninstall deb

all: build

setup:
	bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/korvan -f examples/car.txt

# The HTML report of every example (each file, each group folder) in $(BUILD_DIR)/reports/.
report: build
	mkdir -p $(BUILD_DIR)/reports
	for file in examples/*.txt; do \
	  ./$(BUILD_DIR)/korvan -f $$file --format html -o $(BUILD_DIR)/reports/$$(basename $$file .txt).html || exit 1; \
	done
	for folder in examples/*/; do \
	  ./$(BUILD_DIR)/korvan -m -f $$folder --format html -o $(BUILD_DIR)/reports/$$(basename $$folder).html || exit 1; \
	done
	ls -l $(BUILD_DIR)/reports

# The Release build with the unit tests, and every test on it: seconds after an edit.
check:
	bash scripts/setup.sh test
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The suite runs twice: on the Release build (make check), then on a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the test that
# triggered it.
test: check
	cmake -S . -B $(BUILD_DIR)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_SANITIZE=ON
	cmake --build $(BUILD_DIR)-asan -j $(JOBS)
	ctest --test-dir $(BUILD_DIR)-asan --output-on-failure -j $(JOBS)

# The end-to-end cases once under Valgrind's memcheck: no invalid access, no leak. Built
# in a folder of its own with the C library linked dynamically, so that Valgrind can
# replace the allocator.
memcheck:
	bash scripts/setup.sh memcheck
	cmake -S . -B $(BUILD_DIR)-memcheck -DCMAKE_BUILD_TYPE=Release -DKORVAN_STATIC=OFF
	cmake --build $(BUILD_DIR)-memcheck -j $(JOBS)
	rm -f $(BUILD_DIR)-memcheck/memcheck-*.log
	KORVAN_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
	  --show-possibly-lost=no --log-file=$(CURDIR)/$(BUILD_DIR)-memcheck/memcheck-%p.log" \
	  ctest --test-dir $(BUILD_DIR)-memcheck -R '^e2e[.]' --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (default 300) from the seed corpus in fuzz/seeds.
FUZZ_SECONDS ?= 300
fuzz:
	bash scripts/setup.sh fuzz
	cmake -S . -B $(BUILD_DIR)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKORVAN_FUZZ=ON -DKORVAN_TESTS=OFF
	cmake --build $(BUILD_DIR)-fuzz -j $(JOBS)
	bash fuzz/run.sh $(BUILD_DIR)-fuzz $(FUZZ_SECONDS)

bench:
	bash scripts/setup.sh bench
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DKORVAN_TESTS=OFF -DKORVAN_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	bash bench/run.sh $(BUILD_DIR)

# The installed files are listed in $(BUILD_DIR)/install_manifest.txt, which uninstall reads.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" bash scripts/uninstall.sh $(BUILD_DIR)/install_manifest.txt

deb: build
	bash scripts/setup.sh deb
	cpack --config $(BUILD_DIR)/CPackConfig.cmake -B $(abspath $(BUILD_DIR))

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BUILD_DIR)-fuzz $(BUILD_DIR)-memcheck
