"""One harness for every real-window test: a run of its own (run), an X display
with its window managers and Wayland (display), the session's buses with AT-SPI
and Orca (session), Wine (wine), the browsers (chromium, firefox, webkit, served
by browsers), and the game as a player sees it on any of those screens (game)."""
