# Writes OUTPUT, a source file whose function returns the compiler's __DATE__. The file changes
# (and so is compiled again) only when the day changes, so the version follows the build date
# without rebuilding anything else.
string(TIMESTAMP today "%Y-%m-%d")
set(content "// Generated at build time, do not edit. Build day: ${today}.\n")
string(APPEND content "const char* kelvane_build_date();\n")
string(APPEND content "const char* kelvane_build_date() { return __DATE__; }\n")
set(old "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
    file(WRITE ${OUTPUT} "${content}")
endif()
