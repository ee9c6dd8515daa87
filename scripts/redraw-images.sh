#!/usr/bin/env bash
# Redraws the editor's images: builds the generator (cairo, with the Liberation
# fonts) in build-images/ and rewrites resources/*.png. The plug-ins embed the
# committed files, so commit the new ones after looking at them; a preview of
# the whole editor is written to build-images/editor-preview.png for that.
#   scripts/redraw-images.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

quenby_install_packages
quenby_install_extra_packages libcairo2-dev fonts-liberation
quenby_configure build-images Release -DQUENBY_BUILD_IMAGE_GENERATOR=ON \
    -DQUENBY_BUILD_TESTS=OFF -DQUENBY_BUILD_BENCH=OFF >/dev/null
quenby_build build-images redraw-images
git -C "$QUENBY_ROOT" status --short -- resources/
