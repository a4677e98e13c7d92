# Sourced by the scripts that configure a build: when ccache is there, CMake
# compiles through it (CI keeps its cache between runs). The variables only
# set up a build folder's first configure.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
fi
