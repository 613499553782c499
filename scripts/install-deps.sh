#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kontavia need
# (--with-browser: also the browser tests'; --with-bench: also the benchmarks' reference programs).
# As root it installs what is missing with apt-get (refreshing the package lists first);
# as another user it prints the one command to run and stops with status 1.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libsqlitecpp-dev sqlite3
  libboost1.81-dev libboost-json1.81-dev libboost-program-options1.81-dev
  libssl-dev libicu-dev libhpdf-dev libpoppler-cpp-dev libpoppler-private-dev poppler-utils libstb-dev
  libcurl4-openssl-dev libxml2-dev zlib1g-dev libzip-dev libhyphen-dev hyphen-de
  libgtest-dev libgmock-dev libbenchmark-dev
  # PDF/A e-invoices: the embedded Liberation Sans and the sRGB output intent profile
  fonts-liberation2 colord-data
  # e-invoice validation in the tests (../shared/tools/einvoice-validate)
  default-jre-headless libsaxonhe-java libxml2-utils qpdf
)
if [ "${1:-}" = "--with-browser" ]; then
  packages+=(chromium)
  # Node.js may come from elsewhere than Debian; only a missing one is installed.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
# The reference programs of the benchmarks (bench/): a static file server, a load generator and
# ReportLab for the invoice layout reference. Only `make bench` asks for them.
if [ "${1:-}" = "--with-bench" ]; then
  packages+=(nginx-light wrk python3-reportlab openssl)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Es fehlen Pakete. Bitte einmal ausführen:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installiere fehlende Pakete: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
