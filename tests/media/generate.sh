#!/usr/bin/env bash
# Generates the test media into the folder given as $1: the same bytes on every
# run. Runs once per build tree: a stamp holding this script's checksum skips the
# work when nothing changed.
#
# A run makes the files in a fresh hidden folder beside the output folder, under
# a lock, and then renames them into place: the whole folder when there is none
# yet, else file by file with the stamp last. A test that reads the media
# meanwhile never sees a file half written, and two runs at once (two ctest runs
# in one build tree) make the media once.
set -euo pipefail
shopt -s nullglob
out=$(realpath -m -- "${1:?usage: generate.sh OUTPUT_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
# The stamp covers this script and every extra/*.sh that components add.
sum=$(cat "$here/generate.sh" "$here"/extra/*.sh 2>/dev/null | sha256sum | cut -d' ' -f1)
up_to_date() { [ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$sum" ]; }
if up_to_date; then
  echo "test media up to date in $out"
  exit 0
fi
for tool in ffmpeg ffprobe flock; do
  command -v "$tool" >/dev/null || { echo "generate.sh: the $tool command is missing (run scripts/setup.sh)" >&2; exit 1; }
done

parent=$(dirname "$out")
name=$(basename "$out")
mkdir -p "$parent"
exec 9>"$parent/.$name.lock"
flock 9
# Another run may have made the media while this one waited for the lock.
if up_to_date; then
  echo "test media up to date in $out"
  exit 0
fi
# Sets left by runs that were killed half-way; nobody else works under the lock.
rm -rf -- "$parent/.$name".gen-*
work=$(mktemp -d "$parent/.$name.gen-XXXXXX")
chmod 755 "$work"
trap 'rm -rf -- "$work"' EXIT
cd "$work"

# Every output the same bytes on every run and machine: one encoder thread (a
# thread count changes how x264 and others split the work) and no version
# strings, dates or random ids in containers (Matroska's segment id).
ff() {
  ffmpeg -hide_banner -loglevel error -nostdin -y "${@:1:$#-1}" \
    -threads 1 -fflags +bitexact -flags +bitexact "${@: -1}"
}
# COUNT bytes of noise from a xorshift generator started at SEED (not 0).
seeded_bytes() {
  local n=$1 x=$2 i b chunk=""
  for ((i = 1; i <= n; i++)); do
    ((x ^= (x << 13) & 0xffffffff, x ^= x >> 17, x ^= (x << 5) & 0xffffffff))
    printf -v b '\\x%02x' $((x & 255))
    chunk+=$b
    if ((i % 4096 == 0 || i == n)); then
      printf "$chunk"
      chunk=""
    fi
  done
}
# A test pattern with a frame counter, so a wrong frame is visible and checkable.
pattern() { echo "testsrc2=size=$1:rate=$2:duration=$3"; }
tone() { echo "sine=frequency=$1:sample_rate=$2:duration=$3"; }

# Video in several codecs and containers.
ff -f lavfi -i "$(pattern 1280x720 30000/1001 3)" -f lavfi -i "$(tone 440 48000 3)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -bf 2 -c:a aac -b:a 128k -shortest h264_aac_720p.mp4
ff -f lavfi -i "$(pattern 320x240 25 2)" -f lavfi -i "$(tone 660 48000 2)" \
   -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k -c:a libopus -shortest vp9_opus.webm
ff -f lavfi -i "$(pattern 320x240 25 2)" -f lavfi -i "$(tone 550 44100 2)" \
   -c:v mpeg4 -q:v 5 -c:a mp3 -shortest mpeg4.avi
ff -f lavfi -i "$(pattern 853x481 25 1)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p odd_853x481.mp4
# Portrait phone clip: stored landscape with a 90 degree rotation tag.
ff -f lavfi -i "$(pattern 1920x1080 30 1)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -metadata:s:v:0 rotate=90 portrait_rotated.mp4
ff -f lavfi -i "$(pattern 1080x1920 30 1)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p portrait_1080x1920.mp4
# Variable frame rate: frame times jitter between 1/30 and 1/15 s.
ff -f lavfi -i "$(pattern 320x240 30 2)" -vf "setpts='N/30/TB+if(mod(N,3),0,0.03)/TB'" -fps_mode vfr \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p vfr.mp4

# Stills and animation.
ff -f lavfi -i "$(pattern 640x360 1 1)" -frames:v 1 still.png
ff -f lavfi -i "$(pattern 640x360 1 1)" -frames:v 1 still.jpg
ff -f lavfi -i "$(pattern 640x360 1 1)" -frames:v 1 -c:v libwebp still.webp
ff -f lavfi -i "$(pattern 160x120 10 1)" -loop 0 animated.gif

# Sound: mono and stereo at three rates, three formats.
for rate in 22050 44100 48000; do
  ff -f lavfi -i "$(tone 440 $rate 2)" -ac 1 "tone_mono_${rate}.wav"
  ff -f lavfi -i "$(tone 440 $rate 2)" -ac 2 "tone_stereo_${rate}.wav"
done
ff -f lavfi -i "$(tone 440 44100 2)" -ac 2 -c:a libmp3lame -b:a 128k tone_stereo_44100.mp3
ff -f lavfi -i "$(tone 440 22050 2)" -ac 1 -c:a libmp3lame -b:a 64k tone_mono_22050.mp3
ff -f lavfi -i "$(tone 440 48000 2)" -ac 2 tone_stereo_48000.flac
ff -f lavfi -i "$(tone 440 44100 2)" -ac 1 tone_mono_44100.flac
# A video whose sound track is silent.
ff -f lavfi -i "$(pattern 320x240 25 1)" -f lavfi -i "anullsrc=r=48000:cl=stereo" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest silent_audio.mp4

# Broken input.
head -c 20000 h264_aac_720p.mp4 > truncated.mp4
seeded_bytes 65536 1 > random_bytes.mp4
: > empty.mp4

# Clips that one component needs live in extra/<component>.sh, sourced here with
# ff, pattern and tone at hand and the output folder as the working folder.
for extra in "$here"/extra/*.sh; do
  source "$extra"
done

# Files the tests need refused as media: the ffmpeg command must refuse them too,
# or a test of the refusal would pass or fail by chance.
for f in truncated.mp4 random_bytes.mp4 empty.mp4; do
  if ffprobe -v quiet "$f" </dev/null; then
    echo "generate.sh: ffprobe opens $f, which the tests need refused as media; make it differently (another seed for random_bytes.mp4)" >&2
    exit 1
  fi
done

echo "$sum" > .stamp
# Into place with renames, which readers see whole or not at all.
if [ ! -e "$out" ]; then
  mv -T -- "$work" "$out"
else
  for f in "$out"/* "$out"/.[!.]*; do
    [ -e "$work/$(basename "$f")" ] || rm -rf -- "$f"
  done
  for f in "$work"/*; do
    mv -f -T -- "$f" "$out/$(basename "$f")"
  done
  mv -f -T -- "$work/.stamp" "$out/.stamp"
  rmdir -- "$work"
fi
trap - EXIT
echo "test media written to $out"
