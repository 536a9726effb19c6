# shellcheck shell=bash
# Sourced by the scripts in tools/ for the Debian packages they need. need_packages WHY PACKAGE...
# installs the packages with apt-get when the script runs as root where there is apt-get, after
# one line that names them and says why they are needed; elsewhere it names them and stops the
# script. With no PACKAGE it does nothing. Recommended packages are left out: each script names
# all it needs (make beside cmake, say).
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
