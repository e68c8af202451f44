# Where deliverables land, whichever build produced them.
set(PELUND_DIST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/dist CACHE PATH "Folder that receives the deliverables")
