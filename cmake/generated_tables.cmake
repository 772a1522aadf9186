# The C++ side of the language's lists in compiler/ (commands, constants, ErrorCodes),
# written by generate_tables.py into the build tree. Targets that use them link
# quarn_tables: its include path reaches "quarn/..." (generated, and include/quarn).
# QUARN_LAYERS are the folders of runtime/ that register command handlers; each gets
# quarn/LAYER_commands.h and .cpp, which that layer compiles; quarn/all_commands.cpp calls
# every layer's registration (RegisterAllCommands, startup/commands.h).
set(QUARN_LAYERS engine library windows controls drawing directx)
set(QUARN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(_lists ${PROJECT_SOURCE_DIR}/compiler/keywords.txt ${PROJECT_SOURCE_DIR}/compiler/constants.txt
           ${PROJECT_SOURCE_DIR}/compiler/error_codes.txt)
set(_out ${QUARN_GENERATED_DIR}/quarn)
set(QUARN_GENERATED_FILES ${_out}/command_codes.h ${_out}/command_info.h ${_out}/error_codes.h
                          ${_out}/constant_names.h ${_out}/constant_values.h
                          ${_out}/all_commands.cpp)
foreach(_layer IN LISTS QUARN_LAYERS)
  list(APPEND QUARN_GENERATED_FILES ${_out}/${_layer}_commands.h ${_out}/${_layer}_commands.cpp)
endforeach()
find_program(QUARN_GENERATOR_PYTHON python3 HINTS /usr/bin REQUIRED)
list(JOIN QUARN_LAYERS "," _layers)
# The generator rewrites only files whose text changed, so that editing a summary in
# keywords.txt recompiles nothing.
add_custom_command(
  OUTPUT ${QUARN_GENERATED_FILES}
  COMMAND ${QUARN_GENERATOR_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/generate_tables.py
          --keywords ${PROJECT_SOURCE_DIR}/compiler/keywords.txt
          --constants ${PROJECT_SOURCE_DIR}/compiler/constants.txt
          --errors ${PROJECT_SOURCE_DIR}/compiler/error_codes.txt
          --layers ${_layers} --out ${QUARN_GENERATED_DIR}
  DEPENDS ${_lists} ${PROJECT_SOURCE_DIR}/cmake/generate_tables.py
  COMMENT "Generating the command, constant and ErrorCode tables"
  VERBATIM)
add_custom_target(quarn_generate_tables DEPENDS ${QUARN_GENERATED_FILES})
add_library(quarn_tables INTERFACE)
target_include_directories(quarn_tables INTERFACE ${QUARN_GENERATED_DIR} ${PROJECT_SOURCE_DIR}/include)
add_dependencies(quarn_tables quarn_generate_tables)
