# Runs an update command of the README as it is written there: writes the image files it names
# (IMAGE, and PARTNER when set; IMAGE_KB kilobytes each) into WORKING_DIR, runs PROGRAM (through
# EMULATOR when one is given) there with the arguments of COMMAND_LINE, and fails unless the
# program exits 0 and reports the commit done.
set(chunk "")
foreach(i RANGE 63)
  string(APPEND chunk "firmware block ${i} of the simulated update image ...")
endforeach()
string(SUBSTRING "${chunk}${chunk}${chunk}" 0 1024 kilobyte)
set(content "")
foreach(i RANGE 1 ${IMAGE_KB})
  string(APPEND content "${kilobyte}")
endforeach()
file(MAKE_DIRECTORY ${WORKING_DIR})
file(WRITE ${WORKING_DIR}/${IMAGE} "${content}")
if(PARTNER)
  file(WRITE ${WORKING_DIR}/${PARTNER} "${content}partner")
endif()
separate_arguments(arguments UNIX_COMMAND "${COMMAND_LINE}")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${arguments} WORKING_DIRECTORY ${WORKING_DIR}
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${COMMAND_LINE} exited with ${status}")
endif()
if(NOT output MATCHES "100%.*image verified, committing.*Connect OK.*commit ok")
  message(FATAL_ERROR "no verified and committed update in the output")
endif()
