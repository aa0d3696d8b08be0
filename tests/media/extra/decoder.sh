# Clips for the video decoder and the frame cache.

# Long groups of pictures with B-frames: 10 s at 30 fps, a keyframe every 4 s.
ff -f lavfi -i "$(pattern 640x360 30 10)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
   -g 120 -keyint_min 120 -sc_threshold 0 -bf 3 -b_strategy 0 long_gop_bframes.mp4
# 10-bit 4:2:0.
ff -f lavfi -i "$(pattern 320x240 25 1)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p10le -g 10 ten_bit.mp4
# MPEG-TS camera file whose first timestamp lies 10 s in.
ff -f lavfi -i "$(pattern 320x240 25 2)" -f lavfi -i "$(tone 440 48000 2)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 25 -c:a aac -shortest -output_ts_offset 10 -f mpegts start_offset.mts
# MP4 without an edit list whose first picture is not at 0.
ff -f lavfi -i "$(pattern 320x240 25 2)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -bf 2 \
   -use_editlist 0 -output_ts_offset 3 start_offset_noedit.mp4
# Phone clips stored 320x240 with a display rotation. ffmpeg 5.1 drops the tag when
# encoding, so it is set on a stream copy; its "rotate" value there is taken as a
# counter-clockwise angle, so 270 gives the clockwise quarter turn of a phone held
# upright (ffprobe: rotation=-90).
ff -f lavfi -i "$(pattern 320x240 30 1)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 unrotated_320x240.mp4
ff -i unrotated_320x240.mp4 -c copy -metadata:s:v:0 rotate=270 rotated_cw90.mp4
ff -i unrotated_320x240.mp4 -c copy -metadata:s:v:0 rotate=180 rotated_180.mp4
ff -i unrotated_320x240.mp4 -c copy -metadata:s:v:0 rotate=90 rotated_ccw90.mp4
# Anamorphic PAL widescreen: 360x288 stored, 64:45 sample aspect ratio (shows as 512x288).
ff -f lavfi -i "$(pattern 360x288 25 1)" -vf setsar=64/45 -c:v libx264 -preset ultrafast -pix_fmt yuv420p anamorphic.mp4
# Odd width and height, in a codec that keeps them.
ff -f lavfi -i "$(pattern 320x240 25 1)" -vf scale=321:241 -c:v ffv1 -pix_fmt yuv420p odd_321x241.mkv
# MPEG-2 elementary stream: key packets carry a dts but no pts.
ff -f lavfi -i "$(pattern 160x120 25 1)" -c:v mpeg2video -g 10 -bf 0 dts_only.m2v
# 40 s at 10 fps with a keyframe every 2 s, for posters and filmstrips.
ff -f lavfi -i "$(pattern 160x120 10 40)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 20 -keyint_min 20 \
   -sc_threshold 0 long_40s.mp4
# Music with embedded cover art (an attached picture, not a video).
ff -i tone_stereo_44100.mp3 -i still.png -map 0 -map 1 -c copy -disposition:v:0 attached_pic cover_art.mp3

# Transport streams with B-frames: one group of pictures (3 s at 30 fps, 90
# pictures, sound alongside), several groups in 192-byte packets, and MPEG-2.
ff -f lavfi -i "$(pattern 320x240 30 3)" -f lavfi -i "$(tone 440 48000 3)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 300 -keyint_min 300 -sc_threshold 0 -bf 3 -b_strategy 0 -c:a aac -shortest -f mpegts one_gop_bframes.ts
ff -f lavfi -i "$(pattern 320x240 30 10)" -f lavfi -i "$(tone 440 48000 10)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 30 -keyint_min 30 -sc_threshold 0 -bf 3 -b_strategy 0 -c:a aac -shortest \
   -f mpegts -mpegts_m2ts_mode 1 gops_bframes.m2ts
ff -f lavfi -i "$(pattern 320x240 25 4)" -f lavfi -i "$(tone 440 48000 4)" -c:v mpeg2video -q:v 4 -g 12 -bf 2 \
   -c:a mp2 -shortest -f mpegts mpeg2_bframes.ts

# Damaged copies. flip_byte FILE STREAM PACKET OFFSET inverts one byte of the
# numbered packet of a stream ("v" or "a"), as a bad sector or a bit error would.
flip_byte() {
  local pos b
  pos=$(ffprobe -v error -select_streams "$2" -show_entries packet=pos -of csv=p=0 "$1" | sed -n "$(( $3 + 1 ))p" | tr -d ',')
  pos=$(( pos + $4 ))
  b=$(od -An -tu1 -j "$pos" -N1 "$1" | tr -d ' ')
  printf "\\x$(printf %02x $(( b ^ 255 )))" | dd of="$1" bs=1 seek="$pos" conv=notrunc status=none
}
ff -f lavfi -i "$(pattern 320x240 25 4)" -f lavfi -i "$(tone 440 48000 4)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 25 -bf 2 -c:a aac -shortest -movflags +faststart damaged_packets.mp4
# The first byte of a packet is its first unit's length (video) or element (sound).
flip_byte damaged_packets.mp4 v 30 0
flip_byte damaged_packets.mp4 a 60 0
# VP9 whose only keyframe has a broken byte: on one thread nothing decodes after
# it; with frame threads (as the editor decodes) some pictures come out, with
# gaps between them.
ff -f lavfi -i "$(pattern 320x240 25 3)" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k damaged_vp9.webm
flip_byte damaged_vp9.webm v 0 21
# Intact pictures with a hole: none from 1 s to 2 s.
ff -f lavfi -i "$(pattern 160x120 25 3)" -vf "select='not(between(t\,1\,2))'" -fps_mode vfr -c:v libx264 \
   -preset ultrafast -pix_fmt yuv420p -g 25 hole_1s.mp4
# The same hole with B-frames, as x264 makes them by default: the keyframe after
# the hole is decoded before the last pictures ahead of it are shown, so a
# search by decoding time finds it for any time inside the hole. A 1 s hole at
# 30 fps, and one from 1 s to 5.5 s.
ff -f lavfi -i "$(pattern 320x240 30 4)" -vf "select='not(between(t\,1\,2))'" -fps_mode vfr -c:v libx264 \
   -pix_fmt yuv420p -g 30 -bf 2 hole_1s_bframes.mp4
ff -f lavfi -i "$(pattern 320x240 30 8)" -vf "select='not(between(t\,1\,5.5))'" -fps_mode vfr -c:v libx264 \
   -pix_fmt yuv420p -g 30 -bf 2 hole_4s5_bframes.mp4
# An MP3 cut in half: its header still announces the full 6 s.
ff -f lavfi -i "$(tone 440 44100 6)" -ac 2 -c:a libmp3lame -b:a 128k full_6s.mp3
head -c $(( $(stat -c %s full_6s.mp3) / 2 )) full_6s.mp3 > truncated_half.mp3
rm -f full_6s.mp3
# An MP4 with its index in front, cut at 60% as an interrupted copy leaves it:
# the index still lists all 100 pictures.
ff -f lavfi -i "$(pattern 320x240 25 4)" -f lavfi -i "$(tone 440 48000 4)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 25 -bf 2 -c:a aac -shortest -movflags +faststart whole_faststart.mp4
head -c $(( $(stat -c %s whole_faststart.mp4) * 6 / 10 )) whole_faststart.mp4 > cut_faststart.mp4
rm -f whole_faststart.mp4
# The same cut far earlier, at 5% and 8% of a 10 s file: its data ends before
# the poster's time (1 s), and 9 and 20 pictures decode.
ff -f lavfi -i "$(pattern 320x240 30 10)" -c:v libx264 -pix_fmt yuv420p -g 30 -bf 3 -movflags +faststart \
   whole_10s_faststart.mp4
for pct in 5 8; do
  head -c $(( $(stat -c %s whole_10s_faststart.mp4) * pct / 100 )) whole_10s_faststart.mp4 > "cut_${pct}pct_faststart.mp4"
done
rm -f whole_10s_faststart.mp4
# An AVI whose headers lost their lengths (main header total and each stream's length zeroed).
ff -f lavfi -i "$(pattern 320x240 25 2)" -f lavfi -i "$(tone 550 44100 2)" -c:v mpeg4 -q:v 5 -c:a mp3 -shortest \
   damaged_header.avi
zero4() { printf '\x00\x00\x00\x00' | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
for off in $(grep -obUaP "avih" damaged_header.avi | cut -d: -f1); do zero4 damaged_header.avi $(( off + 8 + 16 )); done
for off in $(grep -obUaP "strh" damaged_header.avi | cut -d: -f1); do zero4 damaged_header.avi $(( off + 8 + 32 )); done
# MPEG-4 with the stream header repeated before each keyframe: the one before the
# keyframe at 59 (byte 20 of that packet) is broken, so the keyframe decodes only
# with the intact header from before it, never straight after a seek.
ff -f lavfi -i "$(pattern 320x240 25 4)" -c:v mpeg4 -q:v 5 -g 59 damaged_keyframe_header.avi
flip_byte damaged_keyframe_header.avi v 59 20
# A picture whose name does not say so, and a clip whose name is not valid UTF-8.
cp still.png still_png.txt
cp one_gop_bframes.ts "$(printf 'name-\xff\xfe.ts')"

# What the ffmpeg command decodes from each of these: "<pictures> <sample frames>"
# in <file>.counts, the floor the decoder is held to.
count_decoded() {
  local v=0 a=0 streams
  streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$1")
  if [[ $streams == *video* ]]; then
    v=$(ffmpeg -nostdin -v quiet -i "$1" -map 0:v:0 -f framemd5 - | grep -vc '^#' || true)
  fi
  if [[ $streams == *audio* ]]; then
    a=$(ffmpeg -nostdin -v quiet -i "$1" -map 0:a:0 -f framemd5 - | awk -F, '!/^#/ {n += $4} END {print n + 0}')
  fi
  echo "$v $a" > "$1.counts"
}
for f in one_gop_bframes.ts gops_bframes.m2ts mpeg2_bframes.ts damaged_packets.mp4 truncated_half.mp3 \
         damaged_header.avi cut_faststart.mp4 cut_5pct_faststart.mp4 cut_8pct_faststart.mp4 \
         damaged_keyframe_header.avi; do
  count_decoded "$f"
done
# The presentation time of each picture the ffmpeg command decodes, one a line,
# in <file>.pts: which pictures must come out, not only how many.
ffmpeg -nostdin -v quiet -i damaged_keyframe_header.avi -map 0:v:0 -f framemd5 - |
  awk -F, '!/^#/ {print $2 + 0}' > damaged_keyframe_header.avi.pts
# Matroska written to a pipe gives no length: it is read from the packets. One
# second of picture and two of sound, as a camera's recording may end.
ff -f lavfi -i "$(pattern 64x36 30 1)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -f matroska pipe:1 > piped_long_sound.mkv

# Files whose picture and sound keep a timing of their own: a white flash at 1 s
# and 3 s of picture time with a click at the same instants of sound time
# (black and silence between), in the containers cameras and DVDs write, both
# streams starting late; the MP4 delays its sound by a further 0.5 s.
flash() { echo "color=c=black:s=320x180:r=$1:d=4,drawbox=c=white:t=fill:enable='eq(n\,$1)+eq(n\,3*$1)'"; }
click() { echo "aevalsrc='0.9*(between(t\,1\,1.002)+between(t\,3\,3.002))':s=48000:d=4"; }
ff -f lavfi -i "$(flash 25)" -f lavfi -i "$(click)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 \
   -c:a ac3 -muxdelay 1.4 -muxpreload 0 -f mpegts flash_click_late.mts
ff -f lavfi -i "$(flash 25)" -f lavfi -i "$(click)" -c:v mpeg2video -g 12 -c:a mp2 -ar 48000 \
   -output_ts_offset 0.5 -f mpeg flash_click_late.mpg
ff -f lavfi -i "$(flash 30)" -itsoffset 0.5 -f lavfi -i "$(click)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
   -g 30 -c:a aac flash_click_late_sound.mp4
# Numbered frames (the frame number in the luma of the left and right halves,
# 16 levels each) at variable rates: a phone's 29.97 fps with a few
# milliseconds of jitter, and a screen recording that alternates 60 and 5 fps.
numbered() { echo "color=c=black:s=320x180:r=60:d=$1,geq=lum='16+14*if(lt(X\,160)\,mod(N\,16)\,mod(floor(N/16)\,16))':cb=128:cr=128"; }
ff -f lavfi -i "$(numbered 4.1)" -vf "setpts='(N*1001/30000+0.004*sin(N*1.7))/TB'" -fps_mode vfr \
   -video_track_timescale 90000 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -frames:v 241 vfr_phone.mp4
ff -f lavfi -i "$(numbered 4.1)" -vf "setpts='(floor(N/12)*34/60+if(lte(mod(N\,12)\,10)\,mod(N\,12)/60\,10/60+1/5))/TB'" \
   -fps_mode vfr -video_track_timescale 90000 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -frames:v 170 vfr_screen.mp4
# The screen recording longer, with a click every 0.7 s of its sound, for
# cuts that fall between two frames at its average rate.
ff -f lavfi -i "$(numbered 6)" -f lavfi -i "aevalsrc='0.9*lt(mod(t\,0.7)\,0.002)':s=48000:d=11.3" \
   -vf "setpts='(floor(N/12)*34/60+if(lte(mod(N\,12)\,10)\,mod(N\,12)/60\,10/60+1/5))/TB'" \
   -fps_mode vfr -video_track_timescale 90000 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -frames:v 240 \
   -c:a aac -b:a 128k vfr_screen_clicks.mp4
# An MP3 from LAME whose header declares the encoder's delay and padding:
# clicks at 1 s and 9 s of a 10 s file.
ff -f lavfi -i "aevalsrc='0.9*(between(t\,1\,1.002)+between(t\,9\,9.002))':s=44100:d=10" -c:a libmp3lame -b:a 128k \
   click_lame.mp3
# Picture from 0 and a tone from 1 s on: sound that starts after the picture.
ff -f lavfi -i "$(pattern 160x120 25 3)" -itsoffset 1 -f lavfi -i "$(tone 440 48000 2)" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -c:a aac late_tone.mp4
# A still whose bytes are noise.
seeded_bytes 4096 7 > noise_still.png
