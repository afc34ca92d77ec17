# cmake -P script: the demo console zip, laid out like a console zip a user supplies.
# Inputs: SOURCE_DIR STAGE_DIR OUTPUT CONSOLE.
file(REMOVE_RECURSE "${STAGE_DIR}")
file(MAKE_DIRECTORY "${STAGE_DIR}/pico-8")
file(COPY_FILE "${CONSOLE}" "${STAGE_DIR}/pico-8/pico8_64")
file(CHMOD "${STAGE_DIR}/pico-8/pico8_64"
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(name pico8.dat readme_raspi.txt)
  file(COPY_FILE "${SOURCE_DIR}/demo_console/${name}" "${STAGE_DIR}/pico-8/${name}")
  file(CHMOD "${STAGE_DIR}/pico-8/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUTPUT}.part" --format=zip "--mtime=2024-01-01 00:00:00 UTC" pico-8
  WORKING_DIRECTORY "${STAGE_DIR}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "packing ${OUTPUT} failed: ${rc}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
