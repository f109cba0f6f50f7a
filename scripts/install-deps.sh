#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Jyx needs.
# Non-interactive and idempotent: packages already present are left alone.
# With --tests it also installs what only the tests use.
set -euo pipefail

packages=(
  # tool chain
  build-essential cmake ninja-build pkg-config git ccache
  # Qt 6 widgets, multimedia (read-aloud playback) and the tools CMake's AUTOUIC uses;
  # Qt's own Chinese texts (buttons and labels of its standard dialogs)
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev qt6-translations-l10n
  # storage, network, formats
  libsqlcipher-dev sqlcipher sqlite3 libssl-dev libcurl4-openssl-dev libjsoncpp-dev
  libzip-dev libqrencode-dev libcpp-httplib-dev
  # printing: whether a queue takes jobs, and handing it the job
  libcups2-dev
  # the record server's store on PostgreSQL
  libpqxx-dev
  # speech and media: the camera and microphone sources (good: v4l2src, pulsesrc; alsa:
  # alsasrc), the ASF muxer (bad), the WMV/WMA encoders (libav), the ASF reader (ugly)
  libespeak-ng-dev espeak-ng-data libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-plugins-ugly
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth poppler-utils unzip
  gstreamer1.0-plugins-base-apps
  # the text of .doc letters (the letter window reads them through catdoc)
  catdoc
  # the fuzz harnesses of the parsers of outside input: clang with libFuzzer
  clang libclang-rt-dev
  # the Chinese faces the dialogs and printouts name (mapped by resources/fonts/fonts.conf)
  fontconfig fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming
  # the build derives the PDF faces from the Noto collections (tools/make-fonts)
  python3-fonttools
)

# Only for the tests: LibreOffice Writer without its GUI converts the Word
# export to PDF to compare its pages with the program's own PDF; PostgreSQL's
# server programs make the throw-away cluster the record server's database
# tests run beside (scripts/with-postgres.sh).
test_packages=(
  libreoffice-writer-nogui
  postgresql
)
if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
