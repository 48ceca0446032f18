#!/usr/bin/env bash
# Checks a program as Debian's hardening-check does, for what Debian asks of it.
# Usage: check_hardened.sh PROGRAM
set -euo pipefail
# Control-flow protection is not among Debian 12's default flags, and Debian 13's
# start-up files lack its marks, so no program there has it. Branch protection is
# AArch64's, which the newer checker asks of every machine.
unasked=(--nocfprotection)
checker_help=$(hardening-check --help 2>&1 || true)
[[ $checker_help == *--nobranchprotection* ]] && unasked+=(--nobranchprotection)
hardening-check "${unasked[@]}" "$1"
