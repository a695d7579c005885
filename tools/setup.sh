# Sourced by ./run and ./test: installs the missing Debian packages, then configures and builds.
# Usage: crest_setup <build-dir>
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

crest_build() {
  local dir="$1" type="${2:-RelWithDebInfo}"
  if [[ ! -f "$dir/CMakeCache.txt" ]]; then
    cmake -S "$CREST_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" >/dev/null || return 1
  fi
  cmake --build "$dir" -j"$(nproc)" || return 1
}
