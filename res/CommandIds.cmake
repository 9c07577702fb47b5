# Writes the command-id header from the ribbon definition, the one list of command ids:
#   cmake -DINPUT=ribbon.def -DOUTPUT=CommandIds.h -P CommandIds.cmake
# Every "id=N name=X" of the definition becomes "inline constexpr int X = N;" in namespace Cmd.
file(STRINGS "${INPUT}" lines REGEX "id=[0-9]+ +name=[A-Za-z_][A-Za-z0-9_]*")
set(body "")
foreach(line IN LISTS lines)
    string(REGEX MATCH "id=([0-9]+) +name=([A-Za-z_][A-Za-z0-9_]*)" match "${line}")
    string(APPEND body "inline constexpr int ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1};\n")
endforeach()
set(text "#pragma once\n\n// Generated from res/ribbon.def by res/CommandIds.cmake; edit the definition, not this file.\nnamespace Cmd {\n${body}} // namespace Cmd\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
