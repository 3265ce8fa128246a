#!/bin/sh
# A command run with a home, a cache and a temporary folder of its own, removed after it:
# for the tools that leave files of their own there (lintian's mldbm-elf-* in /tmp, the
# browser's profile and its folders in /tmp).
#   private_home.sh COMMAND ARGUMENT...
set -eu
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
mkdir "$private/.cache" "$private/tmp"
HOME=$private XDG_CACHE_HOME=$private/.cache TMPDIR=$private/tmp "$@"
