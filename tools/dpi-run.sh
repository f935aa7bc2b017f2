#!/usr/bin/env bash
# dpi-run.sh BUILD DPI PROGRAM [ARGS...]: runs a Windows program under Wine with the system DPI
# set to DPI, in the build tree's DPI prefix (BUILD/wineprefix-dpi unless TESSAREL_WINEPREFIX
# names another), so that the other tests' prefix keeps 96 DPI.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:?build dir}"); dpi=${2:?dpi}; shift 2
export TESSAREL_WINEPREFIX=${TESSAREL_WINEPREFIX:-$build/wineprefix-dpi}
"$here/wine-env.sh" dpi "$build" "$dpi"
exec "$here/wine-env.sh" exec "$build" "$@"
