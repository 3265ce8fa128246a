#!/bin/sh
# lintian with a home, a cache and a temporary folder of its own, removed after it: it
# leaves files of its own there (mldbm-elf-*) that it would leave in /tmp.
#   private_lintian.sh ARGUMENT...
set -eu
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
mkdir "$private/.cache" "$private/tmp"
HOME=$private XDG_CACHE_HOME=$private/.cache TMPDIR=$private/tmp lintian "$@"
