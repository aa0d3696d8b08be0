# Clips for the sound path: a sine sweep (100 Hz rising to 2 kHz over 4 s), which
# unlike a steady tone shows any misplaced read.
sweep() { echo "aevalsrc='0.5*sin(2*PI*(100*t+237.5*t*t))':s=$1:d=4"; }
ff -f lavfi -i "$(sweep 48000)" -ac 2 sweep_stereo_48000.wav
ff -f lavfi -i "$(sweep 48000)" -ac 2 -c:a aac -b:a 192k sweep_stereo_48000.m4a
ff -f lavfi -i "$(sweep 44100)" -ac 2 -c:a libmp3lame -b:a 192k sweep_stereo_44100.mp3
