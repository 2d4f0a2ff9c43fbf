# Shared by scripts/demo and scripts/test: installs the Debian packages that are
# missing, then configures and builds into the given folder.

velmora_packages=(
  cmake ninja-build g++ pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev zlib1g-dev libassimp-dev nlohmann-json3-dev libcli11-dev
  libfreetype-dev fonts-dejavu-core libsdl2-dev xvfb xauth libxtst6 nettle-dev
  libtbb-dev libdeflate-dev libpng-dev libtinyobjloader-dev
  libembree-dev libtinygltf-dev chromium
  libmeshoptimizer-dev libeigen3-dev
  libspng-dev libjpeg62-turbo-dev clang-14 libclang-rt-14-dev libopenexr-dev hyperfine
  pybind11-dev python3-pybind11 python3-numpy python3-pytest
)

velmora_install_packages() {
  # Node.js runs the tests' glTF validator; any node and npm on PATH will do.
  local node=()
  command -v node >/dev/null 2>&1 || node+=(nodejs)
  command -v npm >/dev/null 2>&1 || node+=(npm)
  velmora_install_list "${velmora_packages[@]}" "${node[@]}"
}

# The one-machine Slurm that scripts/test-slurm starts; only that test needs it.
velmora_slurm_packages=(slurmctld slurmd slurm-client munge)

# velmora_install_list PACKAGE...: installs those of the packages that are missing (as root).
velmora_install_list() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "velmora needs these Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 2
  fi
  echo "installing ${missing[*]}"
  local wait=(-o DPkg::Lock::Timeout=300)
  apt-get "${wait[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq "${missing[@]}"
}

# The npm packages of package-lock.json (the glTF validator, three.js for the preview page),
# installed again only when the lock file is newer than what is installed.
velmora_install_npm_packages() {
  [ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ] && return 0
  echo "installing the npm packages of package-lock.json"
  npm ci --no-audit --no-fund --loglevel=error
}

# velmora_build DIR [cmake options...]
velmora_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
