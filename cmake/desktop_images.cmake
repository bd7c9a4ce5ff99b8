# Draws the icon and the screenshots from capture's frames of the effects on
# their built-in files (cmake -P, from desktop/CMakeLists.txt). Takes
# SAMPLES, BREW, CAPTURE, CONVERT (ImageMagick), WORK, ICON_SIZES (with
# commas), ICON_NAME.
# The screen's pixels are 1.2 times as tall as wide: each exact 320x200
# frame is widened to 4:3 with whole pixels kept sharp (point sampling).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/effect_frames.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/frames ${WORK}/screenshots)

run(${SAMPLES} .)
run(${BREW} -o plasma.dat)
foreach(effect IN LISTS MODE13_EFFECT_INPUTS)
  string(REPLACE ":" ";" parts "${effect}")
  list(GET parts 0 name)
  list(GET parts 1 input)
  run(${CAPTURE} --frames 150 --size 320x200 --png frames/${name} ${name} ${input})
  # 150 frames in: a little over two seconds of the effect.
  run(${CONVERT} frames/${name}/00150.png -filter point -resize 960x720! screenshots/${name}.png)
endforeach()

# The icon: gyrate1's turning picture, its 4:3 frame's centre square.
string(REPLACE "," ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
  file(MAKE_DIRECTORY ${WORK}/icons/hicolor/${size}x${size}/apps)
  icon_from_frame(frames/gyrate1/00150.png ${size} icons/hicolor/${size}x${size}/apps/${ICON_NAME}.png)
endforeach()
file(TOUCH ${WORK}/done)
