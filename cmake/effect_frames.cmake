# What the scripts that draw pictures from capture's frames share (the
# desktop's icon and screenshots, the page's icons and previews): each effect
# with the built-in file it reads, a way to run a tool that stops the build
# with its error, and the icon's recipe. Included by cmake -P scripts.

# Sets MODE13_EFFECT_INPUTS to NAME:FILE for each effect that `capture
# --list` names (the program table), FILE the sample that samples writes for
# the picture it reads (sample.pcx, sample.tga), none for one that reads
# its data from its folder (plasma.dat, which brew writes).
function(effect_inputs capture)
  execute_process(COMMAND ${capture} --list OUTPUT_VARIABLE listed RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${capture} --list failed")
  endif()
  string(REPLACE "\n" ";" lines "${listed}")
  set(inputs "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z0-9]+) (pcx|tga)$")
      list(APPEND inputs "${CMAKE_MATCH_1}:sample.${CMAKE_MATCH_2}")
    elseif(line MATCHES "^([a-z0-9]+) ")
      list(APPEND inputs "${CMAKE_MATCH_1}:")
    endif()
  endforeach()
  set(MODE13_EFFECT_INPUTS ${inputs} PARENT_SCOPE)
endfunction()

# Runs the command in WORK; its failure stops the script with its error.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_QUIET
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${error}")
  endif()
endfunction()

# The icon at size x size from a frame (the exact 320x200, or 4:3): the
# frame at 320x240 with its pixels kept sharp, its centre square, then
# smoothed to the size.
function(icon_from_frame frame size out)
  run(${CONVERT} ${frame} -filter point -resize 320x240! -gravity center -crop 240x240+0+0
      +repage -filter triangle -resize ${size}x${size} ${out})
endfunction()

# The icon at 16 to 32 pixels, where the turning tiled frame is only a
# stripe: the sample picture itself, still, its boat and sun (the picture at
# 320x240, a 176-pixel square from (84,64)), which read at that size.
function(small_icon_from_picture picture size out)
  run(${CONVERT} ${picture} -filter point -resize 320x240! -crop 176x176+84+64 +repage
      -filter triangle -resize ${size}x${size} ${out})
endfunction()
