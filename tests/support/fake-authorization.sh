#!/bin/bash
# Stands in for pkexec in tests: appends its arguments, each ended by a NUL byte, to the file named
# by MIRVA_FAKE_AUTHORIZATION_RECORD, then runs them as the current user when
# MIRVA_FAKE_AUTHORIZATION_ANSWER is "grant", and otherwise exits 126 as pkexec does when the
# authorization is refused or its dialog dismissed.
set -euo pipefail
printf '%s\0' "$@" >>"$MIRVA_FAKE_AUTHORIZATION_RECORD"
if [ "${MIRVA_FAKE_AUTHORIZATION_ANSWER:-}" = grant ]; then
  exec "$@"
fi
exit 126
