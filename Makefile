# korvan: the two everyday commands.
#   make run   installs what is missing, builds, runs korvan on the shipped example
#   make test  installs what is missing, builds, runs every test through ctest
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: all setup build run test clean

all: build

setup:
	bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/korvan -h

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
