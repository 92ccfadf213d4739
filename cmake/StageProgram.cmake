# cmake -DSOURCE_DIR=... -DPROGRAM_DIR=... -DBINARY_DIR=... -P StageProgram.cmake
file(MAKE_DIRECTORY "${PROGRAM_DIR}")

# Interface texts follow the sources.
if(EXISTS "${SOURCE_DIR}/res/WinText.ini")
  file(COPY_FILE "${SOURCE_DIR}/res/WinText.ini" "${PROGRAM_DIR}/WinText.ini" ONLY_IF_DIFFERENT)
endif()

# Settings are the user's once they exist.
if(EXISTS "${SOURCE_DIR}/res/orvex.ini" AND NOT EXISTS "${PROGRAM_DIR}/orvex.ini")
  file(COPY_FILE "${SOURCE_DIR}/res/orvex.ini" "${PROGRAM_DIR}/orvex.ini")
endif()
