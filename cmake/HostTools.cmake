# kelvane_host_tool(<name> <sources>...)
#
# A program that runs during the build (the firmware assembler driver, the generators of the
# character generator and the message table, ...). Custom commands call it by its target name.
#
# In a native build it is an ordinary executable, and every host tool is gathered under the
# target `kelvane_host_tools`. When the tree is cross-compiled (the WebAssembly build) the
# programs cannot be built with the cross compiler and run here, so they are taken from a
# native build of the same tree whose `bin` folder KELVANE_HOST_TOOLS_DIR names (tools/dev
# web builds `kelvane_host_tools` there first).
set(KELVANE_HOST_TOOLS_DIR "" CACHE PATH
    "Folder holding natively built host tools (cross builds only)")

function(kelvane_host_tool name)
    if(CMAKE_CROSSCOMPILING)
        if(NOT KELVANE_HOST_TOOLS_DIR)
            message(FATAL_ERROR "Cross build: set KELVANE_HOST_TOOLS_DIR to the bin folder of a "
                                "native build that has built the target kelvane_host_tools")
        endif()
        set(tool ${KELVANE_HOST_TOOLS_DIR}/${name})
        add_executable(${name} IMPORTED GLOBAL)
        set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${tool})
    else()
        add_executable(${name} ${ARGN})
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
        set_property(GLOBAL APPEND PROPERTY KELVANE_HOST_TOOLS ${name})
    endif()
endfunction()

# The target that builds every host tool (call once, after all of them are declared).
function(kelvane_host_tools_target)
    if(NOT CMAKE_CROSSCOMPILING)
        get_property(tools GLOBAL PROPERTY KELVANE_HOST_TOOLS)
        add_custom_target(kelvane_host_tools DEPENDS ${tools})
    endif()
endfunction()
