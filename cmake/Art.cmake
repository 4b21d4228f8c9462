# Turns every SVG under assets/art/ into a PNG of the SVG's own size in ${CMAKE_BINARY_DIR}/art/,
# the folder Assets::ArtDir() reads by default. The size an SVG declares is its size on the
# 1280 x 800 design screen. Target: art.
if(TARGET art)
  return()
endif()

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin (scripts/bootstrap does)")
endif()

file(GLOB BUSGAME_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.svg)
set(BUSGAME_ART_DIR ${CMAKE_BINARY_DIR}/art)
set(art_outputs)
foreach(svg ${BUSGAME_ART_SOURCES})
  get_filename_component(name ${svg} NAME_WE)
  set(png ${BUSGAME_ART_DIR}/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BUSGAME_ART_DIR}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Art: ${name}.png"
    VERBATIM)
  list(APPEND art_outputs ${png})
endforeach()
add_custom_target(art ALL DEPENDS ${art_outputs})
