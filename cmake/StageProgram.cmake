# cmake -DSOURCE_DIR=... -DPROGRAM_DIR=... -DBINARY_DIR=... -P StageProgram.cmake
file(MAKE_DIRECTORY "${PROGRAM_DIR}")

# Interface texts follow the sources.
if(EXISTS "${SOURCE_DIR}/res/WinText.ini")
  file(COPY_FILE "${SOURCE_DIR}/res/WinText.ini" "${PROGRAM_DIR}/WinText.ini" ONLY_IF_DIFFERENT)
endif()

# Settings are the user's once they exist.
if(EXISTS "${SOURCE_DIR}/res/orvex.ini" AND NOT EXISTS "${PROGRAM_DIR}/orvex.ini")
  file(COPY_FILE "${SOURCE_DIR}/res/orvex.ini" "${PROGRAM_DIR}/orvex.ini")
  # The staged folder is for trying the workstation: the simulated sensor (its generated frame),
  # camera with its simulated button (kill -USR1 presses it) and scanner stand beside the real
  # devices. A plain install has no [Devices] section.
  file(APPEND "${PROGRAM_DIR}/orvex.ini"
       "\n[Devices]\nSimulatedSensor=1\nSensorFrames=\nSimulatedCamera=1\nSimulatedScanner=1\nSimulatedCamButton=1\n")
endif()

# An empty database from the schema, only when none stands in the folder (never overwritten).
if(EXISTS "${PROGRAM_DIR}/mkdb" AND EXISTS "${SOURCE_DIR}/res/schema.sql" AND NOT EXISTS "${PROGRAM_DIR}/orvex.mdb")
  execute_process(COMMAND "${PROGRAM_DIR}/mkdb" "${SOURCE_DIR}/res/schema.sql" "${PROGRAM_DIR}/orvex.mdb"
                  RESULT_VARIABLE mkdb_result)
  if(NOT mkdb_result EQUAL 0)
    message(FATAL_ERROR "Cannot create ${PROGRAM_DIR}/orvex.mdb")
  endif()
endif()
