# The demo show played twice by the real program, headless and in fixed steps, from its
# packed timeline to its "end" cue. Run as the CTest fixture "show_runs"; tests that check
# what the show does require it and read, for each run N of 1 and 2:
#   OUT/runN/frames/frame%06d.tga  one frame per SINK_EVERY frames of STEP_MS ms (frame k
#                                  shows about k * SINK_EVERY * STEP_MS ms of show time)
#   OUT/runN/velmora.log           the program's log file
#   OUT/runN/stdout.txt, stderr.txt and exit.txt (the exit code)
# Variables: RUN_DIR (the run folder with the program), OUT, STEP_MS, SINK_EVERY.
foreach(run 1 2)
  set(dir ${OUT}/run${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/frames)
  file(REMOVE ${RUN_DIR}/velmora.log)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env VELMORA_HEADLESS=1 VELMORA_STEP_MS=${STEP_MS} VELMORA_SINK=${dir}/frames
            VELMORA_SINK_EVERY=${SINK_EVERY} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./velmora win
    WORKING_DIRECTORY ${RUN_DIR}
    OUTPUT_FILE ${dir}/stdout.txt
    ERROR_FILE ${dir}/stderr.txt
    RESULT_VARIABLE code
    TIMEOUT 600)
  file(WRITE ${dir}/exit.txt "${code}\n")
  if(EXISTS ${RUN_DIR}/velmora.log)
    file(COPY ${RUN_DIR}/velmora.log DESTINATION ${dir})
  endif()
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "show run ${run} ended with ${code}")
  endif()
endforeach()
