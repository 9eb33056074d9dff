# cmake -DPROGRAM=FILE -DASSETS=DIR -DSTAGE=DIR -DOUTPUT=FILE.cab -DGCAB=gcab [-DOBJCOPY=objcopy]
#       [-DMANIFEST=FILE] -P MakeCabinet.cmake
#
# Makes the cabinet a control carries: the program as "vantorel" (its debug
# sections left out when OBJCOPY is given) and every file below ASSETS as
# "assets/...". The files are staged with one fixed time and listed in sorted
# order, so two builds give the same bytes. With MANIFEST, nothing is redone while
# the inputs' names, sizes and times stay as they were.
foreach(var PROGRAM ASSETS STAGE OUTPUT GCAB)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeCabinet.cmake needs -D${var}=...")
  endif()
endforeach()
get_filename_component(PROGRAM "${PROGRAM}" ABSOLUTE)
get_filename_component(ASSETS "${ASSETS}" ABSOLUTE)
if(NOT EXISTS ${PROGRAM} OR NOT IS_DIRECTORY ${ASSETS})
  message(FATAL_ERROR "MakeCabinet.cmake: no program ${PROGRAM} or no asset folder ${ASSETS}")
endif()

file(GLOB_RECURSE assets RELATIVE ${ASSETS} LIST_DIRECTORIES false ${ASSETS}/*)
list(SORT assets)

set(manifest "")
foreach(file IN LISTS assets ITEMS ${PROGRAM})
  if(IS_ABSOLUTE ${file})
    set(path ${file})
  else()
    set(path ${ASSETS}/${file})
  endif()
  file(SIZE ${path} size)
  file(TIMESTAMP ${path} time "%s")
  string(APPEND manifest "${file} ${size} ${time}\n")
endforeach()
if(DEFINED MANIFEST AND EXISTS "${MANIFEST}" AND EXISTS "${OUTPUT}")
  file(READ ${MANIFEST} previous)
  if(previous STREQUAL manifest)
    return()
  endif()
endif()

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/assets)
if(OBJCOPY)
  execute_process(COMMAND ${OBJCOPY} --strip-debug ${PROGRAM} ${STAGE}/vantorel RESULT_VARIABLE rc)
else()
  file(COPY_FILE ${PROGRAM} ${STAGE}/vantorel RESULT rc)
endif()
if(rc)
  message(FATAL_ERROR "MakeCabinet.cmake: cannot stage ${PROGRAM}")
endif()
set(names vantorel)
foreach(file IN LISTS assets)
  get_filename_component(folder ${STAGE}/assets/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${ASSETS}/${file} ${STAGE}/assets/${file})
  list(APPEND names assets/${file})
endforeach()

# 2000-01-01 00:00:00 UTC for every file; the cabinet keeps times as local times.
execute_process(COMMAND touch -h -d @946684800 ${names} WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${GCAB} -c -z ${OUTPUT}.new ${names}
                  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
endif()
if(rc)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "MakeCabinet.cmake: gcab could not make ${OUTPUT}")
endif()
# Left untouched when the bytes are the same, so what carries it is not linked again.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
if(DEFINED MANIFEST)
  file(WRITE ${MANIFEST} "${manifest}")
endif()
