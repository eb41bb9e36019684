# Shared build helpers: third-party targets and the per-folder library pattern.

find_package(Threads REQUIRED)

# wxWidgets through wx-config: wx::base for computing code, wx::gui for dialogs.
find_program(WX_CONFIG wx-config REQUIRED)
execute_process(COMMAND ${WX_CONFIG} --cxxflags OUTPUT_VARIABLE _wx_cxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${WX_CONFIG} --libs base OUTPUT_VARIABLE _wx_base OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${WX_CONFIG} --libs core,base OUTPUT_VARIABLE _wx_gui OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_wx_cxx UNIX_COMMAND "${_wx_cxx}")
separate_arguments(_wx_base UNIX_COMMAND "${_wx_base}")
separate_arguments(_wx_gui UNIX_COMMAND "${_wx_gui}")
add_library(wx_base INTERFACE)
target_compile_options(wx_base INTERFACE ${_wx_cxx})
target_link_libraries(wx_base INTERFACE ${_wx_base} Threads::Threads)
add_library(wx_gui INTERFACE)
target_compile_options(wx_gui INTERFACE ${_wx_cxx})
target_link_libraries(wx_gui INTERFACE ${_wx_gui} Threads::Threads)
add_library(wx::base ALIAS wx_base)
add_library(wx::gui ALIAS wx_gui)

# OpenSSL's libcrypto: SHA-2, HMAC and AES-256 behind hashing/sha2_adapter
# and filecipher/modes/aes_adapter.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# Splits the *.cpp under DIR, sub-folders included, into those in a "dialogs"
# or "gui" folder (window code) and the rest (code that needs no display).
# A top-level "program" folder holds an executable's own sources and is left out.
function(quorvant_split_sources dir window_folder out_plain out_window)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(_plain)
  set(_window)
  foreach(f IN LISTS _all)
    file(RELATIVE_PATH _rel ${dir} ${f})
    if(_rel MATCHES "^program/")
      continue()
    elseif(_rel MATCHES "(^|/)${window_folder}/")
      list(APPEND _window ${f})
    else()
      list(APPEND _plain ${f})
    endif()
  endforeach()
  set(${out_plain} ${_plain} PARENT_SCOPE)
  set(${out_window} ${_window} PARENT_SCOPE)
endfunction()

# quorvant_folder(NAME DEPS a b ... GUI_DEPS c d ...)
# Builds quorvant_NAME from the folder's *.cpp in it and its sub-folders
# (computing code, wxBase only) and, when a dialogs/ folder has sources,
# quorvant_NAME_gui from those.
function(quorvant_folder name)
  cmake_parse_arguments(Q "" "" "DEPS;GUI_DEPS" ${ARGN})
  quorvant_split_sources(${CMAKE_CURRENT_SOURCE_DIR} dialogs _src _gui)
  add_library(quorvant_${name} STATIC ${_src})
  target_include_directories(quorvant_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quorvant_${name} PUBLIC wx::base ${Q_DEPS})
  if(_gui)
    add_library(quorvant_${name}_gui STATIC ${_gui})
    target_link_libraries(quorvant_${name}_gui PUBLIC quorvant_${name} wx::gui ${Q_GUI_DEPS})
  endif()
endfunction()

# Every quorvant library built so far, lowest first (for benchmarks and fuzz targets).
function(quorvant_all_libraries out)
  set(_libs)
  foreach(dir IN LISTS QUORVANT_FOLDERS)
    if(TARGET quorvant_${dir})
      list(APPEND _libs quorvant_${dir})
    endif()
  endforeach()
  set(${out} ${_libs} PARENT_SCOPE)
endfunction()
