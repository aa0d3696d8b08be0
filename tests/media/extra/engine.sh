# Clips for the engine tests (sourced by generate.sh in the media folder).
# The editing tests build their projects in memory and need none yet.
# Full-range 4:2:0 (yuvj420p), which the export must not pass to the encoder as it is.
ff -f lavfi -i "$(pattern 320x240 30 1)" -c:v libx264 -preset ultrafast -pix_fmt yuvj420p full_range_320x240.mp4
