# Clips for the preview worker and its media threads: a tiny picture with sound,
# so real renders, exports, filmstrips and peaks stay fast.
ff -f lavfi -i "$(pattern 64x36 30 2)" -f lavfi -i "$(tone 440 48000 2)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_tiny.mp4
ff -f lavfi -i "$(pattern 100x50 1 1)" -frames:v 1 worker_still.png
# The same picture and sound rendered again, one second long: a media file
# shortened under a project that uses all of it.
ff -f lavfi -i "$(pattern 64x36 30 1)" -f lavfi -i "$(tone 440 48000 1)" \
   -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 64k -shortest worker_short.mp4
