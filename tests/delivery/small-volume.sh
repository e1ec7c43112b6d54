#!/bin/sh
# small-volume.sh [--size SIZE] [--temp] COMMAND [ARGS...]
# Runs COMMAND with KVR_SMALL_VOLUME naming a folder on a volume of its own (a tmpfs in
# a private mount namespace, gone with the command) of 64 KiB, or of SIZE; --temp makes
# it the temporary folder (TMPDIR) too, so that a test's own folder lies on it. Exits
# 77, the test's "skipped", where no mount namespace can be made (not root).
size=64k
temp=
while :; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --temp) temp=1; shift ;;
    *) break ;;
  esac
done
unshare -m true 2>/dev/null || { echo "no mount namespace here: skipped"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rmdir "$dir"' EXIT
unshare -m sh -c '
  mount -t tmpfs -o "size=$1" kvr-small "$0" || exit 1
  if [ -n "$2" ]; then export TMPDIR="$0"; fi
  shift 2
  KVR_SMALL_VOLUME="$0" "$@"' "$dir" "$size" "$temp" "$@"
