# Shared by scripts/run and scripts/test: the Debian packages Sanvelo needs and
# a function that installs the missing ones (as root, or through sudo).

SANVELO_BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libglib2.0-dev
  fonts-ipafont-mincho fonts-ipafont-gothic
  qt6-translations-l10n
  desktop-file-utils shared-mime-info
)

# The fuzz targets: clang with libFuzzer and the sanitizer runtimes, and the
# symbolizer that puts names and lines into their reports.
SANVELO_FUZZ_PACKAGES=(
  clang libclang-rt-14-dev llvm
)

SANVELO_TEST_PACKAGES=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  openbox wmctrl # the placement test needs a window manager that frames windows
  imagemagick # the maximized-window test looks at the window's pixels with import
  locales # the number test builds a decimal-comma locale from its sources
  poppler-utils # the report tests read the printed PDF back with pdftotext and pdftoppm
  # the screen-reader test reads the real window over the AT-SPI bus
  at-spi2-core dbus-daemon python3-pyatspi
  "${SANVELO_FUZZ_PACKAGES[@]}"
)

sanvelo_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "All needed Debian packages are installed."
    return 0
  fi
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

sanvelo_generator() {
  if command -v ninja >/dev/null 2>&1; then echo "Ninja"; else echo "Unix Makefiles"; fi
}
