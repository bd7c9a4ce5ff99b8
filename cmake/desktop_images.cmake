# Draws the icon and the screenshots from capture's frames of the effects on
# their built-in files (cmake -P, from desktop/CMakeLists.txt). Takes
# SAMPLES, BREW, CAPTURE, CONVERT (ImageMagick), WORK, ICON_SIZES (with
# commas), ICON_NAME.
# The screen's pixels are 1.2 times as tall as wide: each frame is widened
# to 4:3 with whole pixels kept sharp (point sampling).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/frames ${WORK}/screenshots)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_QUIET
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${error}")
  endif()
endfunction()

run(${SAMPLES} .)
run(${BREW} -o plasma.dat)
set(effects gyrate1:sample.pcx gyrate2:sample.pcx gyrate3:sample.pcx gyrate4:sample.tga plasma:
            ripples:sample.pcx wobbler1:sample.pcx)
foreach(effect IN LISTS effects)
  string(REPLACE ":" ";" parts "${effect}")
  list(GET parts 0 name)
  list(GET parts 1 input)
  run(${CAPTURE} --frames 150 --png frames/${name} ${name} ${input})
  # 150 frames in: a little over two seconds of the effect.
  run(${CONVERT} frames/${name}/00150.png -filter point -resize 960x720! screenshots/${name}.png)
endforeach()

# The icon: gyrate1's turning picture, its 4:3 frame's centre square.
string(REPLACE "," ";" sizes "${ICON_SIZES}")
foreach(size IN LISTS sizes)
  file(MAKE_DIRECTORY ${WORK}/icons/hicolor/${size}x${size}/apps)
  run(${CONVERT} frames/gyrate1/00150.png -filter point -resize 320x240! -gravity center -crop 240x240+0+0
      +repage -filter triangle -resize ${size}x${size} icons/hicolor/${size}x${size}/apps/${ICON_NAME}.png)
endforeach()
file(TOUCH ${WORK}/done)
