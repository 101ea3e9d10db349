# kelvane_assemble(NAME <name> SOURCE <file.asm> BASE <addr> SIZE <bytes>
#                  [CPP_SYMBOL <symbol>] [SYMBOLS <symbol>] [WORDS ADDR=VALUE ...]
#                  [DEPENDS files...] [WORKING_DIRECTORY <dir>] [INCLUDE_DIRS dirs...])
#
# Assembles a 6803 source with crasm at build time through romgen, which fails the build on
# assembler errors, on code outside the image and on a word check that does not hold. Outputs
# land in ${CMAKE_CURRENT_BINARY_DIR}: <name>.bin, <name>.lst (listing and symbol table) and,
# with CPP_SYMBOL, <name>.cpp to compile into a library. Sets <name>_BIN, <name>_LST and
# <name>_CPP in the caller's scope. With SYMBOLS, <name>_symbols.cpp holds the listing's code
# and data labels as a BuiltinSymbol array (see debugger/symbols.h), named in
# <name>_SYMBOLS_CPP. Includes are found from WORKING_DIRECTORY, by default the source's own
# folder, and in INCLUDE_DIRS (folders of generated files; list the files and the targets
# making them in DEPENDS).
find_program(CRASM_EXECUTABLE crasm REQUIRED)

function(kelvane_assemble)
    cmake_parse_arguments(A "" "NAME;SOURCE;BASE;SIZE;CPP_SYMBOL;SYMBOLS;WORKING_DIRECTORY"
                          "WORDS;DEPENDS;INCLUDE_DIRS"
                          ${ARGN})
    set(dir ${CMAKE_CURRENT_BINARY_DIR})
    get_filename_component(src ${A_SOURCE} ABSOLUTE)
    get_filename_component(src_dir ${src} DIRECTORY)
    set(work_dir ${src_dir})
    if(A_WORKING_DIRECTORY)
        get_filename_component(work_dir ${A_WORKING_DIRECTORY} ABSOLUTE)
    endif()
    set(outputs ${dir}/${A_NAME}.bin ${dir}/${A_NAME}.lst)
    set(args --crasm ${CRASM_EXECUTABLE} --source ${src} --out-dir ${dir} --name ${A_NAME}
             --base ${A_BASE} --size ${A_SIZE})
    foreach(w ${A_WORDS})
        list(APPEND args --word ${w})
    endforeach()
    foreach(d ${A_INCLUDE_DIRS})
        list(APPEND args --include-dir ${d})
    endforeach()
    if(A_CPP_SYMBOL)
        list(APPEND args --cpp ${A_CPP_SYMBOL})
        list(APPEND outputs ${dir}/${A_NAME}.cpp)
    endif()
    if(A_SYMBOLS)
        list(APPEND args --symbols ${A_SYMBOLS})
        list(APPEND outputs ${dir}/${A_NAME}_symbols.cpp)
    endif()
    # Every .asm beside the source may be included by it.
    file(GLOB siblings CONFIGURE_DEPENDS ${src_dir}/*.asm ${src_dir}/*.inc)
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND kelvane-romgen ${args}
        WORKING_DIRECTORY ${work_dir}
        DEPENDS kelvane-romgen ${src} ${siblings} ${A_DEPENDS}
        COMMENT "Assembling ${A_NAME} with crasm"
        VERBATIM)
    set(${A_NAME}_BIN ${dir}/${A_NAME}.bin PARENT_SCOPE)
    set(${A_NAME}_LST ${dir}/${A_NAME}.lst PARENT_SCOPE)
    if(A_SYMBOLS)
        set(${A_NAME}_SYMBOLS_CPP ${dir}/${A_NAME}_symbols.cpp PARENT_SCOPE)
    endif()
    if(A_CPP_SYMBOL)
        set(${A_NAME}_CPP ${dir}/${A_NAME}.cpp PARENT_SCOPE)
    endif()
endfunction()
