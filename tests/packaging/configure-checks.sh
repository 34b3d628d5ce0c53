# shellcheck shell=sh
# What the tests of the build's configuration share; sourced by them once they have set $work.
# They run in that folder, made anew, count their failures with fail() and report them all at the
# end with finish().

rm -rf "${work:?}"
mkdir -p "$work"
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Whether FILE says TEXT; CMake wraps its messages, so the lines are joined first.
says() {
  case $(tr -s ' \n' '  ' <"$1") in
  *"$2"*) return 0 ;;
  *) return 1 ;;
  esac
}

# Exits 1 after any failure, else prints SUMMARY.
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1"
}
