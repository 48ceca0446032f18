"""The real program on desktops of the tests' own."""
