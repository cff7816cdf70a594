# Entry points for a newcomer: `make test` and `make demo`; `make release` writes the zip in dist/.
.PHONY: test demo bench release format deps lint fuzz-long

test:
	@bash scripts/test.sh

demo:
	@bash scripts/demo.sh $(FILE)

release:
	@bash scripts/release.sh

bench:
	@bash scripts/bench.sh

fuzz-long:
	@bash scripts/fuzz-long.sh

deps:
	@bash scripts/install-deps.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

lint:
	@bash scripts/lint.sh
