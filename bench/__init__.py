"""Start-up benchmarks; bench.web is run from the project's root as a module."""
