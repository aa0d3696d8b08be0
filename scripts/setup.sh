#!/usr/bin/env bash
# Installs, from Debian's packages only, everything Vantrel needs to build,
# test and run. Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
  # media
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libswresample-dev libavdevice-dev libavfilter-dev
  # GPU: headless EGL with Mesa's software rasteriser
  libegl-dev libgl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  # text and 2D drawing
  libpango1.0-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libcairo2-dev
  fonts-dejavu-core fonts-noto-core
  # sound
  libsdl2-dev librubberband-dev libfftw3-dev libspeexdsp-dev
  # music rendered from recorded instruments for the beat tests and benchmark
  # (a General MIDI soundfont through a software synthesizer), and the beat
  # tracker the benchmark sets beside ours (bench/ only)
  fluidsynth fluid-soundfont-gm libaubio-dev
  # data, text, network, logging
  nlohmann-json3-dev libicu-dev libtomlplusplus-dev libcurl4-openssl-dev
  libspdlog-dev libfmt-dev libxxhash-dev
  # UI
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-dev-tools
  qt6-declarative-private-dev
  qt6-qpa-plugins qt6-svg-dev libqt6svg6 libqt6opengl6-dev
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtqml-models
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qttest qml6-module-qt5compat-graphicaleffects
  libx11-dev xvfb xauth
  # the journeys' mouse wheel as the X server sends it
  xdotool
)

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: run as root (it installs Debian packages)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get update -q; then
  echo "setup: apt-get update failed; is Debian's package registry reachable?" >&2
  exit 1
fi
if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  for p in "${missing[@]}"; do
    if ! apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
      echo "setup: package not available from the registry: $p" >&2
    fi
  done
  echo "setup: installing packages failed" >&2
  exit 1
fi
echo "setup: done"
