# PelundComposite.plugin: the plug-in linked as an MH_BUNDLE against our system-library stubs,
# assembled with the Info.plist, PkgInfo and PiPL resource file that pelund-pipl-gen writes,
# then sealed ad hoc by pelund-bundle-sign. Both tools are built natively beforehand.
option(PELUND_MACOS_UNIVERSAL "Add an arm64 slice, and its code descriptor to the property list" OFF)
foreach(tool PIPL_GEN BUNDLE_SIGN)
  set(PELUND_${tool} "" CACHE FILEPATH "The natively built tool that the macOS bundle needs")
  if(NOT EXISTS "${PELUND_${tool}}")
    message(FATAL_ERROR "PELUND_${tool}='${PELUND_${tool}}' names no file: build the native tools first and pass "
                        "-DPELUND_PIPL_GEN=<native build>/tools/pipl-gen/pelund-pipl-gen "
                        "-DPELUND_BUNDLE_SIGN=<native build>/tools/bundle-sign/pelund-bundle-sign")
  endif()
endforeach()

set(pelund_stubs ${PROJECT_SOURCE_DIR}/resources/macos/libSystem.B.tbd ${PROJECT_SOURCE_DIR}/resources/macos/libc++.1.tbd)
set(pelund_exports ${CMAKE_CURRENT_BINARY_DIR}/ExportedSymbols.txt)
add_custom_command(OUTPUT ${pelund_exports}
  COMMAND ${PELUND_PIPL_GEN} --macos-exports ${pelund_exports}
  DEPENDS ${PELUND_PIPL_GEN}
  COMMENT "Writing the exported-symbols list")
add_custom_target(PelundExportedSymbols DEPENDS ${pelund_exports})

# The bundle's executable has no suffix; the signer fills the signature space the linker leaves.
function(pelund_link_macos_bundle target)
  set_target_properties(${target} PROPERTIES SUFFIX "" LINK_DEPENDS "${pelund_exports};${pelund_stubs}")
  target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${pelund_exports} -Wl,-dead_strip -Wl,-S
                      -Wl,-adhoc_codesign)
  target_link_libraries(${target} PRIVATE ${pelund_stubs})
  add_dependencies(${target} PelundExportedSymbols)
endfunction()
pelund_link_macos_bundle(PelundPlugin)

# A build that does not deliver keeps its bundle to itself.
if(PELUND_DELIVER AND PELUND_MACOS_UNIVERSAL)
  set(pelund_bundle ${PELUND_DIST_DIR}/${PELUND_MACOS_UNIVERSAL_BUNDLE_IN_DIST})
  add_dependencies(deliverables PelundBundle)
elseif(PELUND_DELIVER)
  set(pelund_bundle ${PELUND_DIST_DIR}/${PELUND_MACOS_BUNDLE_IN_DIST})
  add_dependencies(deliverables PelundBundle)
else()
  set(pelund_bundle ${CMAKE_CURRENT_BINARY_DIR}/${PELUND_PLUGIN_NAME}.plugin)
endif()
set(pelund_contents ${pelund_bundle}/Contents)
# The plug-in's file name, spelt out because a rule's output cannot name it by generator expression.
set(pelund_executable ${pelund_contents}/MacOS/${PELUND_PLUGIN_NAME})
set(pelund_slices $<TARGET_FILE:PelundPlugin>)
set(pelund_join ${CMAKE_COMMAND} -E copy $<TARGET_FILE:PelundPlugin> ${pelund_executable})
set(pelund_rsrc_options)
if(PELUND_MACOS_UNIVERSAL)
  # The same sources and settings as the x86-64 plug-in; the later --target wins.
  get_target_property(pelund_sources PelundPlugin SOURCES)
  add_library(PelundPluginArm64 MODULE ${pelund_sources})
  target_link_libraries(PelundPluginArm64 PRIVATE pelund_host_interface)
  foreach(property INCLUDE_DIRECTORIES COMPILE_OPTIONS CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN PREFIX)
    get_target_property(pelund_value PelundPlugin ${property})
    if(pelund_value)
      set_property(TARGET PelundPluginArm64 PROPERTY ${property} ${pelund_value})
    endif()
  endforeach()
  target_compile_options(PelundPluginArm64 PRIVATE --target=${PELUND_MACOS_ARM64_TARGET})
  target_link_options(PelundPluginArm64 PRIVATE --target=${PELUND_MACOS_ARM64_TARGET})
  pelund_link_macos_bundle(PelundPluginArm64)
  list(APPEND pelund_slices $<TARGET_FILE:PelundPluginArm64>)
  set(pelund_join ${PELUND_LIPO} -create ${pelund_slices} -output ${pelund_executable})
  set(pelund_rsrc_options --arm64)
endif()

# The executable stands for the whole bundle, which the rule makes afresh every time.
add_custom_command(OUTPUT ${pelund_executable}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pelund_bundle}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pelund_contents}/MacOS ${pelund_contents}/Resources
  COMMAND ${pelund_join}
  COMMAND ${PELUND_PIPL_GEN} --info-plist ${pelund_contents}/Info.plist --pkginfo ${pelund_contents}/PkgInfo
          --macos-rsrc ${pelund_contents}/Resources/$<TARGET_FILE_NAME:PelundPlugin>.rsrc ${pelund_rsrc_options}
  COMMAND ${PELUND_BUNDLE_SIGN} ${pelund_bundle}
  DEPENDS ${pelund_slices} ${PELUND_PIPL_GEN} ${PELUND_BUNDLE_SIGN}
  COMMENT "Assembling and sealing ${PELUND_PLUGIN_NAME}.plugin"
  VERBATIM)
add_custom_target(PelundBundle ALL DEPENDS ${pelund_executable})
