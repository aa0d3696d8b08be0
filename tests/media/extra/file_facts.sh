# Files whose own facts the program follows (sourced by generate.sh in the media
# folder): colours by their tags, photos by their orientation, pictures by
# their timestamps, and more than one sound track.
# Four patches side by side: pure red, green, blue and mid grey, written with
# the matrix and range the tags name.
patches() { echo "color=c=0xFF0000:s=$1:r=25:d=1[a];color=c=0x00FF00:s=$1:r=25:d=1[b];color=c=0x0000FF:s=$1:r=25:d=1[c];color=c=0x808080:s=$1:r=25:d=1[d];[a][b][c][d]hstack=4"; }
# BT.709 at a web size, where the size alone would say BT.601, and BT.601 at HD.
ff -f lavfi -i "$(patches 160x360)" -vf "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p" \
   -c:v libx264 -preset ultrafast -qp 0 -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv \
   colours_bt709_640x360.mp4
ff -f lavfi -i "$(patches 320x720)" -vf "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p" \
   -c:v libx264 -preset ultrafast -qp 0 -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m \
   -color_range tv colours_bt601_1280x720.mp4
# A webcam's MJPEG at 720p: JPEG pictures, BT.601 full range.
ff -f lavfi -i "$(patches 320x720)" -vf "scale=out_color_matrix=bt601:out_range=pc,format=yuvj422p" \
   -c:v mjpeg -q:v 2 colours_webcam_mjpeg.avi
# HDR10: 10-bit HEVC, BT.2020, PQ; and HLG in 10-bit H.264.
ff -f lavfi -i "$(patches 320x720)" -vf "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le" \
   -c:v libx265 -preset ultrafast -x265-params log-level=error:pools=none:frame-threads=1 \
   -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084 -color_range tv colours_hdr10.mkv
ff -f lavfi -i "$(patches 320x720)" -vf "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le" \
   -c:v libx264 -preset ultrafast -colorspace bt2020nc -color_primaries bt2020 -color_trc arib-std-b67 \
   -color_range tv colours_hlg.mp4
# A photo 64x36, blue with a red corner at its top left and a green one at its
# top right, as stored; and the same bytes with each other Exif Orientation in
# front of them, as a camera writes it: 3 (turned 180°), 6 (90° clockwise to be
# upright), 8 (270°), and their mirror images 2, 4, 7 and 5.
ff -f lavfi -i "color=c=blue:s=64x36,drawbox=x=0:y=0:w=16:h=12:c=red:t=fill,drawbox=x=48:y=0:w=16:h=12:c=lime:t=fill" \
   -frames:v 1 -update 1 -pix_fmt yuvj420p -c:v mjpeg photo_upright.jpg
exif_orientation() {
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00'
  printf "\\x0$1"
  printf '\x00\x00\x00\x00\x00\x00'
}
for o in 2 3 4 5 6 7 8; do
  { head -c 2 photo_upright.jpg; exif_orientation "$o"; tail -c +3 photo_upright.jpg; } > "photo_orientation_$o.jpg"
done
# An animated WebP of three pictures.
ff -f lavfi -i "testsrc2=s=64x36:r=5:d=0.6" -c:v libwebp_anim -loop 0 animated.webp
# 1279x719, made smaller by a scaler that keeps the 16:9 shape in the pixel
# aspect it writes (11504:11511).
ff -f lavfi -i "$(pattern 1280x720 25 0.2)" -vf scale=1279:719 -c:v libx264 -preset ultrafast -pix_fmt yuv444p \
   odd_1279x719.mp4
# Numbered frames at a steady 25 fps whose picture starts a few milliseconds
# after its sound, as a camcorder's transport stream and a DVD's program
# stream have it.
numbered25() { echo "color=c=black:s=320x180:r=25:d=4,geq=lum='16+14*if(lt(X\,160)\,mod(N\,16)\,mod(floor(N/16)\,16))':cb=128:cr=128"; }
ff -itsoffset 0.013 -f lavfi -i "$(numbered25)" -f lavfi -i "sine=f=440:r=48000:d=4" -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -g 25 -c:a ac3 -f mpegts numbered_late_picture.mts
ff -itsoffset 0.013 -f lavfi -i "$(numbered25)" -f lavfi -i "sine=f=440:r=48000:d=4" -c:v mpeg2video -g 12 \
   -q:v 2 -c:a mp2 -ar 48000 -f mpeg numbered_late_picture.mpg
# A screen recording with two sound tracks, "system" and "mic".
ff -f lavfi -i "$(pattern 160x90 25 1)" -f lavfi -i "$(tone 440 48000 1)" -f lavfi -i "$(tone 880 48000 1)" \
   -map 0:v -map 1:a -map 2:a -metadata:s:a:0 title=system -metadata:s:a:1 title=mic -c:v libx264 -preset ultrafast \
   -pix_fmt yuv420p -c:a aac -b:a 64k -f matroska two_sound_tracks.mkv
# The same in MP4, where a track's name is its handler's; and one whose tracks
# keep the muxer's default handler name, which names nothing.
ff -f lavfi -i "$(pattern 160x90 25 1)" -f lavfi -i "$(tone 440 48000 1)" -f lavfi -i "$(tone 880 48000 1)" \
   -map 0:v -map 1:a -map 2:a -metadata:s:a:0 handler_name=system -metadata:s:a:1 handler_name=mic -c:v libx264 \
   -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k two_sound_tracks.mp4
ff -f lavfi -i "$(pattern 160x90 25 1)" -f lavfi -i "$(tone 440 48000 1)" -f lavfi -i "$(tone 880 48000 1)" \
   -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k \
   two_sound_tracks_unnamed.mp4
