# shellcheck shell=bash
# What the scripts in tools/ (and bench/run) share, sourced once they are at the top of the tree:
# the Debian packages they need, their build folders, and the native build they compare with.

# need_packages WHY PACKAGE... installs the packages with apt-get when the script runs as root
# where there is apt-get, after one line that names them and says why they are needed; elsewhere
# it names them and stops the script. With no PACKAGE it does nothing. Recommended packages are
# left out: each script names all it needs (make beside cmake, say).
need_packages() {
  local why=$1 script
  shift
  (($#)) || return 0
  # shellcheck disable=SC2046  # (package names hold no spaces)
  set -- $(printf '%s\n' "$@" | sort -u)
  script=tools/$(basename "$0")
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "$script: installing $* ($why) with apt-get"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
      --no-install-recommends "$@" >/dev/null
  else
    echo "$script: missing $* ($why); install them (Debian: apt-get install $*)" >&2
    exit 1
  fi
}

# need_build: adds to the script's array need what a native build needs and the machine lacks.
need_build() {
  command -v cmake >/dev/null || need+=(cmake)
  command -v make >/dev/null || need+=(make)
  command -v g++ >/dev/null || need+=(g++)
}

# absolute FOLDER: FOLDER as an absolute path; a relative one is taken from the top of the tree,
# where the scripts run, as the folders given to them are.
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}

# native_build FOLDER TARGET...: builds the TARGETs natively, without the tests, in FOLDER, and
# prints FOLDER as an absolute path; cmake's messages go to standard error. It builds with the
# script's jobs, or one a processor.
native_build() {
  local folder
  folder=$(absolute "$1")
  shift
  cmake -S . -B "$folder" -DPLOVIK_TESTS=OFF -DPLOVIK_WERROR=ON >/dev/null
  cmake --build "$folder" -j"${jobs:-$(nproc)}" --target "$@" >&2
  printf '%s\n' "$folder"
}
