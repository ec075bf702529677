# Kovani: `make run` opens the desk, `make test` runs every suite. See README.md.
.PHONY: all setup ui build run test test-host test-ui test-service test-e2e screens format clean bench eval

BUILD_DIR ?= build
JOBS ?= 2

all: build

setup:
	@scripts/setup

# The interface bundle is rebuilt only when a file of the interface (its sources, its build
# settings, the font step) or its installed packages changed since the last build.
UI_STAMP := ui/dist/.kovani-built
UI_INPUTS := $(shell find ui -path ui/node_modules -prune -o -path ui/dist -prune -o -type f -print) \
	$(wildcard ui/node_modules/.kovani-lock-stamp)

ui: setup $(UI_STAMP)

$(UI_STAMP): $(UI_INPUTS) | setup
	cd ui && npm run --silent build
	@touch $@

build: ui
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	@scripts/run

test: build
	@scripts/test-all

# One part's tests; each builds what it tests first.
test-host: build
	@scripts/test-all host
test-ui: build
	@scripts/test-all ui
test-service: build
	@scripts/test-all service
test-e2e: build
	@scripts/test-all e2e

# Formats the C++ and the interface's TypeScript in place.
format: setup
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	cd ui && npm run --silent format

# The screenshots in docs/screens/, from the real window against the real service.
screens: build
	@cd tests/e2e && xvfb-run -a -s "-screen 0 1600x1000x24" ../../host/tests/with-secret-service.sh node screens.mjs

bench: build
	@scripts/bench

# The service's poem reader against the hand-annotated poems of server/eval; prints its three
# figures. Not part of `make test`.
eval: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) --target kovani-poetry-eval -j$(JOBS)
	$(BUILD_DIR)/bin/kovani-poetry-eval server/eval/poems

clean:
	rm -rf $(BUILD_DIR) ui/dist
