# Clips for the engine tests (sourced by generate.sh in the media folder).
# The editing tests build their projects in memory and need none yet.
