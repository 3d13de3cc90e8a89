# The show played twice by the real program, headless and in fixed steps, from its packed
# timeline to its "end" cue. Run as the CTest fixture "show_runs"; tests that check what the show
# does require it and read, for each run N of 1 and 2:
#   OUT/runN/show.avi       one frame per SINK_EVERY frames of STEP_MS ms (frame k shows about
#                           k * SINK_EVERY * STEP_MS ms of show time)
#   OUT/runN/velmora.log    the program's log file
#   OUT/runN/stdout.txt, stderr.txt and exit.txt (the exit code)
#   OUT/runN/seconds.txt    how long the run took, for the record (nothing checks it)
# The two runs play at the same time, each in a copy of the run folder (the program writes its
# log and its frames into its working folder) with a runtime folder of its own, so that the
# single-instance lock never meets the other run or another velmora on the same machine.
# Variables: RUN_DIR (the run folder with the program), OUT, STEP_MS, SINK_EVERY, FRAMES (a
# guard only: the show ends by its "end" cue before it), RUN_SECONDS (each run's time bound: a
# run still going then is ended and fails with exit code 124, or 137 when it had to be killed).
set(script "")
foreach(run 1 2)
  set(dir ${OUT}/run${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/runtime)
  file(COPY ${RUN_DIR}/ DESTINATION ${dir}/folder PATTERN velmora.log EXCLUDE PATTERN show.avi EXCLUDE)
  string(APPEND script
         "( cd '${dir}/folder' && start=$(date +%s) && "
         "env VELMORA_HEADLESS=1 VELMORA_STEP_MS=${STEP_MS} VELMORA_FRAMES=${FRAMES} VELMORA_SINK=show.avi "
         "VELMORA_SINK_EVERY=${SINK_EVERY} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
         "XDG_RUNTIME_DIR='${dir}/runtime' timeout -k 30 ${RUN_SECONDS} ./velmora win >'${dir}/stdout.txt' 2>'${dir}/stderr.txt'; "
         "echo $? >'${dir}/exit.txt'; echo $(( $(date +%s) - start )) >'${dir}/seconds.txt' ) & ")
endforeach()
string(APPEND script "wait")
execute_process(COMMAND bash -c "${script}")
foreach(run 1 2)
  set(dir ${OUT}/run${run})
  file(REMOVE_RECURSE ${dir}/runtime)
  foreach(name velmora.log show.avi)
    if(EXISTS ${dir}/folder/${name})
      file(RENAME ${dir}/folder/${name} ${dir}/${name})
    endif()
  endforeach()
  file(REMOVE_RECURSE ${dir}/folder)
  file(READ ${dir}/exit.txt code)
  string(STRIP "${code}" code)
  file(READ ${dir}/seconds.txt seconds)
  string(STRIP "${seconds}" seconds)
  message(STATUS "show run ${run}: ${seconds} s, exit ${code}")
  if(NOT code STREQUAL "0")
    message(FATAL_ERROR "show run ${run} ended with ${code}")
  endif()
endforeach()
