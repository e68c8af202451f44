# PelundComposite.aex: the plug-in as a 64-bit DLL that carries its property list and manifest
# as resources. The resources come as a COFF object from pelund-pipl-gen, built natively
# beforehand, because windres cannot put a code page into a resource's data entry.
set(PELUND_PIPL_GEN "" CACHE FILEPATH "The natively built pelund-pipl-gen")
if(NOT EXISTS "${PELUND_PIPL_GEN}")
  message(FATAL_ERROR "PELUND_PIPL_GEN='${PELUND_PIPL_GEN}' names no file: build the native tools first "
                      "and pass -DPELUND_PIPL_GEN=<native build>/tools/pipl-gen/pelund-pipl-gen")
endif()

set(pelund_manifest ${PROJECT_SOURCE_DIR}/resources/PelundComposite.manifest)
set(pelund_resources ${CMAKE_CURRENT_BINARY_DIR}/PelundCompositeResources.obj)
add_custom_command(OUTPUT ${pelund_resources}
  COMMAND ${PELUND_PIPL_GEN} --windows-resources ${pelund_resources} --manifest ${pelund_manifest}
  DEPENDS ${PELUND_PIPL_GEN} ${pelund_manifest}
  COMMENT "Writing the PIPL and manifest resources")
set_source_files_properties(${pelund_resources} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
target_sources(PelundPlugin PRIVATE ${pelund_resources})

set_target_properties(PelundPlugin PROPERTIES SUFFIX .aex LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Tests name the file at configure time, in Wine's terms.
set(PELUND_PLUGIN_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${PELUND_PLUGIN_NAME}.aex CACHE INTERNAL "The .aex of this build")
# Only the dllexport-marked entry point leaves the DLL, whatever the static runtime carries.
# A fixed time stamp and no debug sections keep the shipped file small and reproducible.
target_link_options(PelundPlugin PRIVATE -Wl,--exclude-all-symbols -Wl,--no-insert-timestamp -s)
pelund_deliver(PelundPlugin ${PELUND_WINDOWS_AEX_IN_DIST})
