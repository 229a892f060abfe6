# Sourced by run.sh and test.sh: installs the Debian packages a build needs
# when they are missing (as root through apt-get; otherwise prints the exact
# command and stops).
#   ensure_deps run    packages to build and run the browser
#   ensure_deps test   packages to build and run every test
ensure_deps() {
  local want=(cmake make g++ libncurses-dev)
  if [ "${1:-run}" = test ]; then
    want+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
           tmux python3 libdbd-xbase-perl)
  fi
  local missing=()
  local p
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}
