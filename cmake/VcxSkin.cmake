# The skin folder is data: it is copied beside the executable, and the catalog sources
# (lang/<code>/<code>.po) are compiled into lang/<code>/LC_MESSAGES/<code>.mo there.
set(VCX_SKIN_SOURCE_DIR ${CMAKE_SOURCE_DIR}/skin_anima)

file(GLOB_RECURSE VCX_SKIN_FILES CONFIGURE_DEPENDS
     RELATIVE ${VCX_SKIN_SOURCE_DIR} ${VCX_SKIN_SOURCE_DIR}/*)
set(skin_outputs)
foreach(relative ${VCX_SKIN_FILES})
  set(source ${VCX_SKIN_SOURCE_DIR}/${relative})
  if(relative MATCHES "^lang/([^/]+)/([^/]+)\\.po$")
    set(code ${CMAKE_MATCH_1})
    set(output ${VCX_SKIN_OUTPUT_DIR}/lang/${code}/LC_MESSAGES/${code}.mo)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VCX_SKIN_OUTPUT_DIR}/lang/${code}/LC_MESSAGES
      COMMAND ${MSGFMT_EXECUTABLE} --check-format -o ${output} ${source}
      DEPENDS ${source} VERBATIM)
  else()
    set(output ${VCX_SKIN_OUTPUT_DIR}/${relative})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output}
      DEPENDS ${source} VERBATIM)
  endif()
  list(APPEND skin_outputs ${output})
endforeach()
add_custom_target(vcx_skin ALL DEPENDS ${skin_outputs})
