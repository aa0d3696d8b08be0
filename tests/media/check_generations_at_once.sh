#!/usr/bin/env bash
# Runs of the media generator that overlap, each watched by a reader that keeps
# opening the files meanwhile, as the tests of another ctest run would:
# - two runs at once into a fresh folder make the media once, the other run
#   waits for it;
# - a run that replaces out-of-date media in a folder being read: what differs
#   is replaced, what the set no longer has is removed.
# A reader must never see the folder without its stamp nor a file that differs
# from the reference set, and a file it holds open stays whole. Afterwards the
# folder matches the reference set, byte for byte, and no half-made set is left
# beside it.
set -euo pipefail
generate=${1:?usage: check_generations_at_once.sh GENERATE_SCRIPT WORK_FOLDER REFERENCE_MEDIA}
base=${2:?usage: check_generations_at_once.sh GENERATE_SCRIPT WORK_FOLDER REFERENCE_MEDIA}
reference=${3:?usage: check_generations_at_once.sh GENERATE_SCRIPT WORK_FOLDER REFERENCE_MEDIA}
mkdir -p "$base"
tmp=$(mktemp -d "$base/at-once-XXXXXX")
reader=
trap '[ -z "$reader" ] || kill "$reader" 2>/dev/null; rm -rf -- "$tmp"' EXIT
problems=0
problem() {
  echo "$*"
  problems=$((problems + 1))
}

# Files made first and last, and one in between.
probes=(h264_aac_720p.mp4 random_bytes.mp4 sweep_stereo_44100.mp3)

# Reads the folder $1 until $tmp/stop appears; stops at the first thing it sees
# wrong, and with this script (killed, its trap never runs: a reader left behind
# would hold ctest's output open).
read_while_generating() {
  local folder=$1 f
  while [ ! -e "$tmp/stop" ] && kill -0 $$ 2>/dev/null; do
    if [ -e "$folder" ]; then
      [ -f "$folder/.stamp" ] || { echo "reader: $folder is there without its stamp"; return 1; }
      for f in "${probes[@]}"; do
        cmp -s "$folder/$f" "$reference/$f" || { echo "reader: $folder/$f is not the reference file"; return 1; }
      done
    fi
    sleep 0.05
  done
}
start_reader() {
  rm -f "$tmp/stop"
  read_while_generating "$1" &
  reader=$!
}
stop_reader() {
  touch "$tmp/stop"
  wait "$reader" || problem "the reader of $1 saw a folder being made"
  reader=
}
# The folder $1 holds the reference set and nothing half-made lies beside it.
check_result() {
  local folder=$1 left
  diff -r "$folder" "$reference" || problem "$folder differs from the reference set"
  left=$(find "$(dirname "$folder")" -mindepth 1 -maxdepth 1 -name ".$(basename "$folder").gen-*" | wc -l)
  [ "$left" -eq 0 ] || problem "$left half-made sets left beside $folder"
}

# Two runs at once into a fresh folder.
folder="$tmp/build/test-media"
start_reader "$folder"
bash "$generate" "$folder" >"$tmp/one.log" 2>&1 &
one=$!
bash "$generate" "$folder" >"$tmp/two.log" 2>&1 &
two=$!
wait "$one" || problem "the first run failed: $(cat "$tmp/one.log")"
wait "$two" || problem "the second run failed: $(cat "$tmp/two.log")"
stop_reader "$folder"
made=$(cat "$tmp/one.log" "$tmp/two.log" | grep -c "test media written" || true)
[ "$made" -eq 1 ] || problem "the media was made $made times by two runs at once"
check_result "$folder"

# Out-of-date media replaced while a reader reads it and holds a file open: one
# file damaged, one the set does not have.
echo "out of date" >"$folder/.stamp"
echo "damaged" >"$folder/still.png"
echo "left over" >"$folder/left-over.mp4"
exec 8<"$folder/h264_aac_720p.mp4"
start_reader "$folder"
bash "$generate" "$folder" >"$tmp/again.log" 2>&1 || problem "replacing out-of-date media failed: $(cat "$tmp/again.log")"
stop_reader "$folder"
grep -q "test media written" "$tmp/again.log" || problem "out-of-date media was not made again"
cmp -s - "$reference/h264_aac_720p.mp4" <&8 || problem "a file held open while the media was replaced did not stay whole"
exec 8<&-
check_result "$folder"

if [ "$problems" -ne 0 ]; then
  echo "$problems problems"
  exit 1
fi
echo "overlapping runs made whole media sets; readers saw only complete ones"
