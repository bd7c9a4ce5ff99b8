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

effect_inputs(${CAPTURE})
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

# The icon: gyrate1's turning picture, its 4:3 frame's centre square; at 32
# pixels and less, the still picture's boat and sun.
string(REPLACE "," ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
  file(MAKE_DIRECTORY ${WORK}/icons/hicolor/${size}x${size}/apps)
  set(icon icons/hicolor/${size}x${size}/apps/${ICON_NAME}.png)
  if(size LESS_EQUAL 32)
    small_icon_from_picture(sample.pcx ${size} ${icon})
  else()
    icon_from_frame(frames/gyrate1/00150.png ${size} ${icon})
  endif()
endforeach()
file(TOUCH ${WORK}/done)
