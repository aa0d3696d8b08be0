# Clips for the preview worker and its media threads: a tiny picture with sound,
# so real renders, exports, filmstrips and peaks stay fast.
ff -f lavfi -i "$(pattern 64x36 30 2)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_tiny.mp4
ff -f lavfi -i "$(pattern 100x50 1 1)" -frames:v 1 worker_still.png
# The same picture and sound rendered again, one second long: a media file
# shortened under a project that uses all of it.
ff -f lavfi -i "$(pattern 64x36 30 1)" -f lavfi -i "$(tone 440 48000 1)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_short.mp4
# The same picture and sound again, a frame short of its two seconds, at 24
# frames a second, and as a picture stood upright: files that still last
# about as long, but lack a frame that a clip of all of it reads, put its
# frames at other times, or change the shape of its picture.
ff -f lavfi -i "$(pattern 64x36 30 2)" -f lavfi -i "$(tone 440 48000 2)" -frames:v 59 \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_frame_short.mp4
ff -f lavfi -i "$(pattern 64x36 24 2)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_24fps.mp4
ff -f lavfi -i "$(pattern 36x64 30 2)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_upright.mp4
# Larger, of the same shape (a full-size render where a small one was).
ff -f lavfi -i "$(pattern 128x72 30 2)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_large.mp4
# Sound that goes on after the last picture, as a camera's or a screen
# recording's often does: one second of picture, two of sound. The first is
# the tiny clip rendered again so; the second a file whose picture holds most
# of its bytes (lossless), as a camera's does.
ff -f lavfi -i "$(pattern 64x36 30 1)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k worker_picture_short.mp4
ff -f lavfi -i "$(pattern 160x90 30 1)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac -b:a 64k long_sound.mp4
# The tiny clip rendered again without its sound, and rendered again four
# seconds long: a re-render that keeps the picture, and a longer one in which
# every clip of the two-second file still lies.
ff -f lavfi -i "$(pattern 64x36 30 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p worker_silent.mp4
ff -f lavfi -i "$(pattern 64x36 30 4)" -f lavfi -i "$(tone 440 48000 4)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_long.mp4
