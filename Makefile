# Kovani: `make run` opens the desk, `make test` runs every suite. See README.md.
.PHONY: all setup ui build run test test-host test-ui test-e2e clean bench

BUILD_DIR ?= build
JOBS ?= 2

all: build

setup:
	@scripts/setup

ui: setup
	cd ui && npm run --silent build

build: ui
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@scripts/run

test: build
	@scripts/test-all

# One part's tests (after `make build`).
test-host:
	@scripts/test-all host
test-ui:
	@scripts/test-all ui
test-e2e:
	@scripts/test-all e2e

bench: build
	@scripts/bench

clean:
	rm -rf $(BUILD_DIR) ui/dist
