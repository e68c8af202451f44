# Where deliverables land, and what they are called. The delivering builds (PELUND_DELIVER) write
# there; the tests of the Windows and macOS files read there.
set(PELUND_DIST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/dist CACHE PATH "Folder that receives the deliverables")

# The plug-in's file and bundle carry the effect's name, which src/PelundPlugin.h holds once and
# Info.plist and the property lists repeat from there.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/src/PelundPlugin.h pelund_name_line
     REGEX "^inline constexpr char PELUND_EFFECT_NAME\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" PELUND_PLUGIN_NAME "${pelund_name_line}")
if(NOT PELUND_PLUGIN_NAME MATCHES "^[A-Za-z0-9_]+$")
  message(FATAL_ERROR "PELUND_EFFECT_NAME not found in src/PelundPlugin.h")
endif()

# Each plug-in file's place inside a dist folder.
set(PELUND_WINDOWS_AEX_IN_DIST windows/${PELUND_PLUGIN_NAME}.aex)
set(PELUND_MACOS_BUNDLE_IN_DIST macos/${PELUND_PLUGIN_NAME}.plugin)
# The bundle with an x86-64 and an arm64 slice.
set(PELUND_MACOS_UNIVERSAL_BUNDLE_IN_DIST macos-universal/${PELUND_PLUGIN_NAME}.plugin)
