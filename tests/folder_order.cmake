# Fails when a source folder includes a folder that comes later in the
# order below: a folder may include only itself and the folders before it.
# The program's top (main.cpp and the main window's wiring) may include any
# folder.
#
#   cmake -DSOURCE_DIR=<tree> -P tests/folder_order.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(order storage text ui app net devices print transcript records)
set(top app/main.cpp app/CJyxAppCommands.cpp)

set(violations "")
set(checked 0)
foreach(folder IN LISTS order)
  list(FIND order ${folder} rank)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    if(file IN_LIST top)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
      # Files included without a folder are the folder's own or generated
      # (the forms' ui_*.h).
      if(NOT included MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" target "${included}")
      list(FIND order ${target} targetRank)
      if(targetRank GREATER rank)
        string(APPEND violations "\n  ${file} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no source files under ${SOURCE_DIR}")
endif()
if(violations)
  string(REPLACE ";" " -> " chain "${order}")
  message(FATAL_ERROR "A folder includes a later one (order: ${chain}):${violations}")
endif()
message(STATUS "${checked} files keep the folder order")
