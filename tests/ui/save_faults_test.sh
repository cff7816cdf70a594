#!/usr/bin/env bash
# Runs the save-fault test with two small file systems of its own where the machine lets it
# mount them (as root): an empty 64 KiB one the test fills up, and a read-only one holding one
# file. Their Windows paths reach the test in MV_FULL_DISK_DIR and MV_READ_ONLY_DIR; without
# them the test skips those cases with a message.
set -u
run=$1
shift
dir=$(mktemp -d /tmp/mvfaults.XXXXXX)
mounted=()
if [ "$(id -u)" -eq 0 ] && mkdir -p "$dir/full" "$dir/ro"; then
  if mount -t tmpfs -o size=64k tmpfs "$dir/full" 2>/dev/null; then
    mounted+=("$dir/full")
    export MV_FULL_DISK_DIR="Z:${dir//\//\\}\\full\\"
  fi
  if mount -t tmpfs -o size=64k tmpfs "$dir/ro" 2>/dev/null; then
    mounted+=("$dir/ro")
    printf 'id,name\r\n1,a\r\n' >"$dir/ro/fixed.csv"
    if mount -o remount,ro "$dir/ro" 2>/dev/null; then
      export MV_READ_ONLY_DIR="Z:${dir//\//\\}\\ro\\"
    fi
  fi
fi
bash "$run" "$@"
status=$?
for point in "${mounted[@]}"; do
  umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
done
rm -rf "$dir"
exit $status
