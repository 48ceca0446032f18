"""The end-to-end tests, run from the project's root as modules:
python3 -m tests.desktop.play_test ..., each through the one harness."""
