# Writes the shipped live sets into the run folder and checks them against the module registry:
#   cmake -DREGISTRY=core/registry.cpp -DOUT_DIR=run -P live_ini.cmake
# Each set is the VJ GUI and the output, OSC on 127.0.0.1, no timeline script, no "fastquit",
# the GL window for the 3D scenes, at most 20 sources (what a SOURCE window's list holds) and
# every tool that opens no device. Every source that opens no device is in some set: the
# build stops when one is in none, when a set holds more than a list does, or when a set names
# a module the registry lacks.
cmake_policy(SET CMP0057 NEW)  # IN_LIST in a script run with -P
set(list_max 20)
# Rows no set loads: the camera source opens a device; the shaders tool needs the GL output
# path, which this system never switches on; quimbo is always loaded and never listed.
set(left_out capture shaders quimbo)

set(set_names live live_3d live_code)
set(live_title "A first live set: pictures, plain sources, clips and 3D")
set(live_sources
    black copper banner slider typer painter
    rotozoom picwave picplasma picblur picmaze noise render mtadist
    aviplay vectvid strings
    mk-3d orvek izocube)
set(live_3d_title "3D scenes, pin scenes and the other picture sources")
set(live_3d_sources
    black extra3d gridconnect izocube vodrin mk-3d spectrum orvek scratch nadrel
    alfapic genetron lumatron mk-schm picblock picliner picslicer shifter source geoplay)
set(live_code_title "Data, old-school, script, emulator and crypto sources")
set(live_code_sources
    black btcriver oltrena poemviz ulmologo particles
    curves k77 k77intro plasma trombel
    jscode ms-dos crypto)

file(STRINGS ${REGISTRY} rows REGEX "^ *\\{MODULE_ROW_[A-Z0-9_]+, \"[^\"]+\", \"[^\"]+\", (SRC|TOOL), ")
set(registry_sources "")
set(tools "")
foreach(row ${rows})
  string(REGEX REPLACE "^ *\\{MODULE_ROW_[A-Z0-9_]+, \"([^\"]+)\", \"[^\"]+\", (SRC|TOOL), .*" "\\1;\\2" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 kind)
  if(kind STREQUAL "SRC")
    list(APPEND registry_sources ${name})
  elseif(NOT name IN_LIST left_out)
    string(APPEND tools "tool_${name}\r\n")
  endif()
endforeach()
if(registry_sources STREQUAL "" OR tools STREQUAL "")
  message(FATAL_ERROR "live sets: no module rows read from ${REGISTRY}")
endif()

set(in_a_set "")
foreach(set ${set_names})
  list(LENGTH ${set}_sources count)
  if(count GREATER list_max)
    message(FATAL_ERROR "live sets: ${set}.ini loads ${count} sources; a SOURCE window lists ${list_max}")
  endif()
  foreach(name ${${set}_sources})
    if(NOT name IN_LIST registry_sources OR name IN_LIST left_out)
      message(FATAL_ERROR "live sets: ${set}.ini names '${name}', which is no source a set can load")
    endif()
  endforeach()
  list(APPEND in_a_set ${${set}_sources})
endforeach()
foreach(name ${registry_sources})
  if(NOT name IN_LIST left_out AND NOT name IN_LIST in_a_set)
    message(FATAL_ERROR "live sets: the source '${name}' is in no shipped set (cmake/live_ini.cmake)")
  endif()
endforeach()

foreach(set ${set_names})
  set(text "# ${${set}_title}: start it with ./velmora ${set}.ini\r\n")
  string(APPEND text "log\r\ninteractive\r\nmaster_with_fx\r\nglgpu\r\nresolution=1280x720\r\nrender_cores=4\r\nfps_max=60\r\n")
  string(APPEND text "display_primary=gui\r\ndisplay_secondary=output\r\n")
  string(APPEND text "state_dir=state.tesbrak\\\r\n")
  string(APPEND text "osc_ip=127.0.0.1\r\nosc_port=7777\r\nosc_address=/velmora\r\n")
  string(APPEND text "bpm=123\r\n")
  foreach(name ${${set}_sources})
    string(APPEND text "source_${name}\r\n")
  endforeach()
  string(APPEND text "${tools}")
  file(WRITE ${OUT_DIR}/${set}.ini.tmp "${text}")
  file(RENAME ${OUT_DIR}/${set}.ini.tmp ${OUT_DIR}/${set}.ini)
endforeach()
