# Sourced by ./run and ./test: installs the missing Debian packages, then configures and builds.
crest_missing_packages() {
  local pkg missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$CREST_ROOT/tools/packages.txt"
  echo "${missing[@]}"
}

crest_install_packages() {
  local missing
  missing=$(crest_missing_packages)
  [[ -z "$missing" ]] && return 0
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: $missing"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing ||
      { echo "apt-get failed" >&2; return 1; }
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends $missing" >&2
    return 1
  fi
}

# Usage: crest_build <build-dir> [build-type] [cmake options...]
# CREST_JOBS caps the parallel jobs (default: every core), for machines shared by several builds.
crest_build() {
  local dir="$1" type="${2:-RelWithDebInfo}"
  shift $(( $# < 2 ? $# : 2 ))
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$CREST_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null || return 1
  fi
  cmake --build "$dir" -j"${CREST_JOBS:-$(nproc)}" || return 1
}

# The sanitizers' settings for the sanitized tree; child processes (the game binary the tests
# start) inherit them. A report ends the process with exit code 86, and the leak check runs at
# every exit.
crest_sanitizer_environment() {
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=86:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
  export LSAN_OPTIONS="exitcode=86"
}
