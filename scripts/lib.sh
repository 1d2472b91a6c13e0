# shellcheck shell=bash
# Shell functions the scripts share: configuring and building with little
# output, and everything in full when something fails. Source it from the
# source folder.

# Prints --fresh when build folder $1 was configured with a generator other
# than Ninja (an older build folder made with Make), so CMake starts it anew.
fresh_if_other_generator() {
  local cache="$1/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    echo --fresh
  fi
}

# Runs a command with its output held back; shows the output only if the
# command fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
  fi
  rm -f "$log"
  return "$status"
}

# configure DIR [cmake option...]: configures build folder DIR with Ninja.
configure() {
  local dir=$1
  shift
  # shellcheck disable=SC2046 # --fresh or nothing
  quietly cmake -G Ninja -S . -B "$dir" $(fresh_if_other_generator "$dir") "$@"
}

# build DIR [target...]: builds DIR (all targets when none is named). On a
# terminal Ninja shows its progress on one line; elsewhere only what the
# compiler says is shown. A failing command is shown in full either way.
build() {
  local dir=$1
  shift
  local args=(--build "$dir" -j "$(nproc)")
  if (($# > 0)); then
    args+=(--target "$@")
  fi
  if [ -t 1 ]; then
    cmake "${args[@]}"
  else
    echo "Building in $dir"
    cmake "${args[@]}" -- --quiet
  fi
}
