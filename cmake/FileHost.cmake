# The game's own file host: the configuration documents and pictures it serves itself when no
# remote host is set. Documents under assets/filehost/ are copied and SVG pictures are made into
# PNG, keeping their folders, in ${CMAKE_BINARY_DIR}/filehost/. Target: filehost.
if(TARGET filehost)
  return()
endif()
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(BUSGAME_FILEHOST_SRC ${CMAKE_SOURCE_DIR}/assets/filehost)
set(BUSGAME_FILEHOST_DIR ${CMAKE_BINARY_DIR}/filehost)
file(GLOB_RECURSE filehost_sources CONFIGURE_DEPENDS RELATIVE ${BUSGAME_FILEHOST_SRC}
     ${BUSGAME_FILEHOST_SRC}/*.xml ${BUSGAME_FILEHOST_SRC}/*.svg)
set(filehost_outputs)
foreach(rel ${filehost_sources})
  get_filename_component(dir ${rel} DIRECTORY)
  get_filename_component(ext ${rel} EXT)
  set(src ${BUSGAME_FILEHOST_SRC}/${rel})
  if(ext STREQUAL ".svg")
    get_filename_component(name ${rel} NAME_WE)
    set(out ${BUSGAME_FILEHOST_DIR}/${dir}/${name}.png)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BUSGAME_FILEHOST_DIR}/${dir}
      COMMAND ${RSVG_CONVERT} --format=png --output=${out} ${src}
      DEPENDS ${src} COMMENT "File host: ${dir}/${name}.png" VERBATIM)
  else()
    set(out ${BUSGAME_FILEHOST_DIR}/${rel})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
      DEPENDS ${src} COMMENT "File host: ${rel}" VERBATIM)
  endif()
  list(APPEND filehost_outputs ${out})
endforeach()
add_custom_target(filehost ALL DEPENDS ${filehost_outputs})
