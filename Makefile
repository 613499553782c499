# Kontavia: `make run` builds and starts the server, `make test` builds with warnings as errors and
# runs every test. Both first install the Debian packages that are missing.
JOBS ?= $(shell nproc)

.PHONY: run test deps deps-browser deps-bench build build-test browser-test bench clean

deps:
	@scripts/install-deps.sh

deps-browser:
	@scripts/install-deps.sh --with-browser

deps-bench:
	@scripts/install-deps.sh --with-bench

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKONTAVIA_TESTS=OFF
	cmake --build build --target kontavia -j $(JOBS)

run: build
	./build/kontavia $(ARGS)

build-test: deps-browser
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKONTAVIA_WERROR=ON -DKONTAVIA_BENCH=ON
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) --no-print-directory browser-test

browser-test:
	npm ci --no-audit --no-fund --loglevel=error
	KONTAVIA_BIN=build-test/kontavia CHROMIUM_PATH=$$(command -v chromium) node --test tests/e2e/

bench: deps-bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKONTAVIA_TESTS=OFF -DKONTAVIA_BENCH=ON
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf build build-test build-bench
