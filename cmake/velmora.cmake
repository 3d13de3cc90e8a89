# Helpers shared by every folder's CMakeLists.

# velmora_library(NAME DEPS dep... [PRIVATE_DEPS dep...]): one static library from the
# folder's *.cpp files, subfolders included, except a subfolder with a CMakeLists.txt of its
# own (a library of its own, such as gfx/fonts/fontdata). Files are globbed so that adding a
# module means adding a file, not editing CMake. PRIVATE_DEPS are used by the library's own
# files only (third-party libraries behind the platform layer).
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE sublibs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(sublib IN LISTS sublibs)
    get_filename_component(subdir ${sublib} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${subdir}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if(ARG_PRIVATE_DEPS)
      target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# velmora_fuzz_target(NAME SOURCES src... LIBS lib... [SEEDS folder...]): a libFuzzer program,
# built only with VELMORA_FUZZ. SEEDS are its seed folders in the source tree besides its own
# tests/fuzz/seeds/NAME, so that a corpus kept for another test is read where it is, not copied.
# scripts/fuzz.sh runs every program listed in fuzz_targets.txt (a line: the name, then the
# seed folders) for a few seconds.
function(velmora_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  string(JOIN " " line ${name} tests/fuzz/seeds/${name} ${ARG_SEEDS})
  set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_TARGETS "${line}")
endfunction()
