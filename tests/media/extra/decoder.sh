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
