# What a delivering build (PELUND_DELIVER) puts into PELUND_DIST_DIR. Each delivered file is the
# output of its own rule, so that one deleted or out of date is made again; the target
# `deliverables` makes them all, and `make` builds nothing else.
add_custom_target(deliverables)

# pelund_deliver(<target> <path in PELUND_DIST_DIR>): a copy of the target's file.
function(pelund_deliver target path)
  if(NOT PELUND_DELIVER)
    return()
  endif()
  set(delivered ${PELUND_DIST_DIR}/${path})
  add_custom_command(OUTPUT ${delivered}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${delivered}
    DEPENDS ${target}
    COMMENT "Delivering ${path}"
    VERBATIM)
  add_custom_target(${target}_delivered ALL DEPENDS ${delivered})
  add_dependencies(deliverables ${target}_delivered)
  set_property(GLOBAL PROPERTY PELUND_DELIVERED_${target} ${delivered})
endfunction()

# A file a build step writes, delivered once the step behind target has written it.
function(pelund_deliver_file target file path)
  if(NOT PELUND_DELIVER)
    return()
  endif()
  set(delivered ${PELUND_DIST_DIR}/${path})
  get_filename_component(name ${path} NAME)
  add_custom_command(OUTPUT ${delivered}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${delivered}
    DEPENDS ${file} ${target}
    COMMENT "Delivering ${path}"
    VERBATIM)
  add_custom_target(${target}_${name}_delivered ALL DEPENDS ${delivered})
  add_dependencies(deliverables ${target}_${name}_delivered)
endfunction()

# The sample previews, rendered by the delivered tool with the delivered plug-in whenever either
# changes.
function(pelund_deliver_previews)
  if(NOT PELUND_DELIVER)
    return()
  endif()
  get_property(tool GLOBAL PROPERTY PELUND_DELIVERED_pelund-render)
  get_property(plugin GLOBAL PROPERTY PELUND_DELIVERED_PelundPlugin)
  set(stamp ${CMAKE_BINARY_DIR}/previews.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${tool} --samples --out-dir ${PELUND_DIST_DIR}/preview
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tool} ${plugin} pelund-render_delivered PelundPlugin_delivered pelund_image_library_delivered
    COMMENT "Rendering the sample previews"
    VERBATIM)
  add_custom_target(previews DEPENDS ${stamp})
  add_dependencies(deliverables previews)
endfunction()
