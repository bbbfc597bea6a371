#!/usr/bin/env bash
# Installs what Quillmere needs to build and test on Debian (LibreOffice opens every test
# document; the fonts make its pages measure like Word's). With --tools it also installs what
# comparing documents by eye takes: ImageMagick for contact sheets, Chromium for the pages as a
# browser shows them. The translation tools build the catalogues of the window and the command
# line; desktop-file-utils and dpkg-dev check the desktop entry and build the Debian package.
# Idempotent: packages already present are skipped.
set -euo pipefail
pkgs=(build-essential cmake pkg-config git
      libmspack-dev libgumbo-dev libzip-dev libpugixml-dev zlib1g-dev
      qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools qt6-translations-l10n
      desktop-file-utils dpkg-dev libgtest-dev libgmock-dev fp-utils libxml2-utils python3
      libreoffice-writer-nogui poppler-utils xvfb xauth
      fonts-dejavu-core fonts-noto-cjk fonts-liberation2)
if [ "${1:-}" = "--tools" ]; then pkgs+=(imagemagick chromium); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
