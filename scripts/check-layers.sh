#!/usr/bin/env bash
# Fails when a lower layer includes a header of a higher one.
# Layers, lowest first: platform, native/bridge, native/SpacesRuntime, native/App.
set -u
root=${1:-.}
cd "$root" || exit 2
status=0
check() {
  local layer=$1; shift
  local hits
  for higher in "$@"; do
    hits=$(grep -rnE "#include \"$higher/" "$layer" --include='*.h' --include='*.cpp' 2>/dev/null)
    if [ -n "$hits" ]; then
      echo "$layer must not include $higher:"; echo "$hits"; status=1
    fi
  done
}
check platform native/bridge native/SpacesRuntime native/App
check native/bridge native/SpacesRuntime native/App
check native/SpacesRuntime native/App
exit $status
