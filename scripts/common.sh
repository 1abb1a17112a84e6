# Shared by scripts/setup, scripts/test and scripts/demo.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 4)"

# Debian packages the build, the tests, the demo and the benchmarks need.
TESSARO_PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  libplist-dev libicu-dev libxml2-dev libssl-dev openssl
  libcups2-dev cups cups-client cups-bsd cups-filters
  ghostscript psutils poster poppler-utils enscript
  libcairo2-dev libtiff-dev libpng-dev fonts-dejavu-core
  libsnmp-dev snmpd
  libcurl4-openssl-dev iputils-ping
  clang libclang-rt-14-dev
  iproute2 util-linux python3 time
)

install_missing_packages() {
  local missing=()
  local p
  for p in "${TESSARO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# configure_and_build BUILD_DIR [extra cmake args...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
