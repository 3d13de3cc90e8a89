# The show played twice by the real program in its run folder, headless and in fixed steps,
# from its packed timeline to its "end" cue. Run as the CTest fixture "show_runs"; tests that
# check what the show does require it and read, for each run N of 1 and 2:
#   OUT/runN/show.avi       one frame per SINK_EVERY frames of STEP_MS ms (frame k shows about
#                           k * SINK_EVERY * STEP_MS ms of show time)
#   OUT/runN/velmora.log    the program's log file
#   OUT/runN/stdout.txt, stderr.txt and exit.txt (the exit code)
#   OUT/runN/seconds.txt    how long the run took, for the record (nothing checks it)
# Variables: RUN_DIR (the run folder with the program), OUT, STEP_MS, SINK_EVERY, FRAMES (a
# guard only: the show ends by its "end" cue before it).
foreach(run 1 2)
  set(dir ${OUT}/run${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  # A runtime folder of its own, so that the single-instance lock never meets another velmora
  # playing on the same machine.
  set(runtime ${dir}/runtime)
  file(MAKE_DIRECTORY ${runtime})
  file(REMOVE ${RUN_DIR}/velmora.log ${RUN_DIR}/show.avi)
  string(TIMESTAMP started "%s" UTC)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env VELMORA_HEADLESS=1 VELMORA_STEP_MS=${STEP_MS} VELMORA_FRAMES=${FRAMES}
            VELMORA_SINK=show.avi VELMORA_SINK_EVERY=${SINK_EVERY} SDL_VIDEODRIVER=offscreen
            SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${runtime} ./velmora win
    WORKING_DIRECTORY ${RUN_DIR}
    OUTPUT_FILE ${dir}/stdout.txt
    ERROR_FILE ${dir}/stderr.txt
    RESULT_VARIABLE code
    TIMEOUT 3000)
  string(TIMESTAMP ended "%s" UTC)
  math(EXPR seconds "${ended} - ${started}")
  file(WRITE ${dir}/seconds.txt "${seconds}\n")
  message(STATUS "show run ${run}: ${seconds} s, exit ${code}")
  file(REMOVE_RECURSE ${runtime})
  file(WRITE ${dir}/exit.txt "${code}\n")
  if(EXISTS ${RUN_DIR}/velmora.log)
    file(COPY ${RUN_DIR}/velmora.log DESTINATION ${dir})
  endif()
  if(EXISTS ${RUN_DIR}/show.avi)
    file(RENAME ${RUN_DIR}/show.avi ${dir}/show.avi)
  endif()
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "show run ${run} ended with ${code}")
  endif()
endforeach()
