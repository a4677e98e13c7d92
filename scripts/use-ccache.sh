# Sourced, from the repository's root, by the scripts that configure a
# build: when ccache is there, CMake compiles through it (CI keeps its cache
# between runs). Paths below the root are hashed relative to it, and the
# build folder is left out of the hash, so that another clone (a worktree,
# CI's clone, the fresh root's) hits the same entries; only the debug
# information's folder names then point at the clone that compiled first.
# The variables only set up a build folder's first configure.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
fi
