# Writes each text and WebAssembly file of the page beside itself as
# FILE.br (brotli, its best) and FILE.gz (gzip -9), for a server to send
# with its Content-Encoding to a browser that takes it (web/serve.mjs does;
# the README says what another host needs). Pictures (PNG, WebP) are
# compressed already. cmake -P, from web/CMakeLists.txt, after every other
# file of the page is written; takes OUT, BROTLI and GZIP. A file unchanged
# since it was last compressed is not compressed again, and compressed files
# whose file has gone are removed.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE compressed ${OUT}/*.br ${OUT}/*.gz)
foreach(file IN LISTS compressed)
  string(REGEX REPLACE "\\.(br|gz)$" "" source "${file}")
  if(NOT EXISTS ${source})
    file(REMOVE ${file})
  endif()
endforeach()
file(GLOB_RECURSE files ${OUT}/*.html ${OUT}/*.js ${OUT}/*.css ${OUT}/*.wasm ${OUT}/*.webmanifest)
foreach(file IN LISTS files)
  if(NOT EXISTS ${file}.br OR ${file} IS_NEWER_THAN ${file}.br)
    execute_process(COMMAND ${BROTLI} --force --best --no-copy-stat --output=${file}.br ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(NOT EXISTS ${file}.gz OR ${file} IS_NEWER_THAN ${file}.gz)
    execute_process(COMMAND ${GZIP} -9 --no-name --stdout ${file} OUTPUT_FILE ${file}.gz COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
