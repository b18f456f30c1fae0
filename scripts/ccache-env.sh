# Sourced by the build scripts. The compiler cache keys compilations by paths
# relative to the clone and ignores the build directory's location, so a
# fresh clone in another folder compiles from what an earlier clone cached.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vantoro-ccache}
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=1
