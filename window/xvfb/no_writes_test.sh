#!/usr/bin/env bash
# The game writes no file: trace a start, a wrong reply, a right reply and the close.
source "$(dirname "$0")/common.sh"

start_xvfb
add_keys Cyrillic_es Cyrillic_en Cyrillic_ie Cyrillic_ghe
zorivek_untraced=$zorivek
zorivek="$work/traced"
# LeakSanitizer cannot run under ptrace; the other tests look for leaks. Only the
# traced calls stop the game, so that it keeps its own pace under the tracer.
cat >"$zorivek" <<TRACED
#!/bin/sh
ASAN_OPTIONS="\${ASAN_OPTIONS:-}:detect_leaks=0" exec strace -f --seccomp-bpf -qq -e trace=open,openat,openat2,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat -o "$work/trace" "$zorivek_untraced"
TRACED
chmod +x "$zorivek"
start_game

# A wrong reply first: it leaves the button, and then the right one removes it.
answer_clue 40 136 'снеге' && fail "a wrong reply removed button 5"
answer_until_solved 40 136 'снег' || fail "button 5 is still there"
"$close_window" "$window"
expect_exit 0

[ -s "$work/trace" ] || fail "nothing was traced"
writes=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|creat\(|truncate|rename|unlink|mkdir' "$work/trace" |
    grep -vE '"/dev/(null|tty|shm/)' | grep -v ' = -1 ' || true)
[ -z "$writes" ] || fail "the game changed files:
$writes"
echo "no-writes test passed: $(wc -l <"$work/trace") file calls traced, none writes"
