# SPDX-License-Identifier: GPL-3.0-or-later
# What an install of Mivo writes about itself into its prefix, and the
# registration of the .MIV file type; read by the install code of
# CMakeLists.txt and by tools/uninstall.cmake.
#
# <prefix>/share/mivo/install_manifest.txt lists one absolute path a line:
# every file the install wrote, then the folders it had to create (ending in
# "/", deepest first). Uninstalling removes exactly these.

cmake_policy(VERSION 3.25)

set(MIVO_MANIFEST_NAME "share/mivo/install_manifest.txt")

# A staged install (DESTDIR, as CPack's into its _CPack_Packages folder) is
# not the final place: the package manager keeps the file list and registers
# through its triggers.
function(mivo_staged_install out)
  mivo_cpack_install(cpack)
  if(NOT "$ENV{DESTDIR}" STREQUAL "" OR cpack)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The install that CPack makes to build the Debian package.
function(mivo_cpack_install out)
  if("$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The entries of a prefix's list: its files and its folders (without the "/").
function(mivo_read_manifest prefix files_out folders_out)
  set(files "")
  set(folders "")
  if(EXISTS "${prefix}/${MIVO_MANIFEST_NAME}")
    file(STRINGS "${prefix}/${MIVO_MANIFEST_NAME}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^(.+)/$")
        list(APPEND folders "${CMAKE_MATCH_1}")
      elseif(NOT line STREQUAL "")
        list(APPEND files "${line}")
      endif()
    endforeach()
  endif()
  set(${files_out} "${files}" PARENT_SCOPE)
  set(${folders_out} "${folders}" PARENT_SCOPE)
endfunction()

# Before the install: which of the folders it will write into (relative to the
# prefix, with their parents and the prefix itself) do not exist yet. An
# earlier install's created folders stay created, so that reinstalling over it
# and uninstalling still removes them. Sets MIVO_CREATED_FOLDERS and
# MIVO_CHECKED_FOLDERS for mivo_finish_install.
# The folder below prefix where that prefix's python3 finds a module: the
# Debian package's dist-packages under /usr, Debian's /usr/local
# dist-packages, else site-packages (as for ~/.local).
function(mivo_python_folder prefix version out)
  if(prefix STREQUAL "/usr")
    set(${out} "lib/python3/dist-packages" PARENT_SCOPE)
  elseif(prefix STREQUAL "/usr/local")
    set(${out} "lib/python${version}/dist-packages" PARENT_SCOPE)
  else()
    set(${out} "lib/python${version}/site-packages" PARENT_SCOPE)
  endif()
endfunction()

function(mivo_note_missing_folders prefix folders)
  get_filename_component(prefix "${prefix}" ABSOLUTE)
  set(created "")
  set(checked "${prefix}")
  if(NOT IS_DIRECTORY "${prefix}")
    list(APPEND created "${prefix}")
  endif()
  foreach(folder IN LISTS folders)
    set(path "${prefix}")
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      string(APPEND path "/${part}")
      if(NOT path IN_LIST checked)
        list(APPEND checked "${path}")
        if(NOT IS_DIRECTORY "${path}")
          list(APPEND created "${path}")
        endif()
      endif()
    endforeach()
  endforeach()
  mivo_read_manifest("${prefix}" earlier_files earlier_folders)
  list(APPEND created ${earlier_folders})
  list(REMOVE_DUPLICATES created)
  set(MIVO_CREATED_FOLDERS "${created}" PARENT_SCOPE)
  set(MIVO_CHECKED_FOLDERS "${checked}" PARENT_SCOPE)
endfunction()

# Brings the desktop's file type and menu caches under prefix up to date with
# the files there; each tool is run only when installed, and only when there
# is something to cache (uninstalling removes an empty cache).
function(mivo_refresh_desktop_caches prefix)
  find_program(MIVO_UPDATE_MIME update-mime-database)
  file(GLOB types "${prefix}/share/mime/packages/*")
  if(MIVO_UPDATE_MIME AND types)
    execute_process(COMMAND "${MIVO_UPDATE_MIME}" "${prefix}/share/mime" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "update-mime-database ${prefix}/share/mime failed: ${status}")
    endif()
  endif()
  find_program(MIVO_UPDATE_DESKTOP update-desktop-database)
  file(GLOB_RECURSE entries "${prefix}/share/applications/*.desktop")
  if(MIVO_UPDATE_DESKTOP AND entries)
    execute_process(COMMAND "${MIVO_UPDATE_DESKTOP}" -q "${prefix}/share/applications"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "update-desktop-database ${prefix}/share/applications failed: ${status}")
    endif()
  endif()
  # An icon cache that exists would hide a new icon until rebuilt; none is
  # made where there was none.
  find_program(MIVO_UPDATE_ICONS gtk-update-icon-cache)
  if(MIVO_UPDATE_ICONS AND EXISTS "${prefix}/share/icons/hicolor/icon-theme.cache")
    execute_process(COMMAND "${MIVO_UPDATE_ICONS}" -q -t -f "${prefix}/share/icons/hicolor")
  endif()
endfunction()

# After the install: writes the prefix's list and registers the file type.
function(mivo_finish_install prefix)
  mivo_staged_install(staged)
  if(staged)
    return()
  endif()
  # The installed files' paths are absolute whatever the prefix was given as.
  get_filename_component(prefix "${prefix}" ABSOLUTE)
  set(manifest "${prefix}/${MIVO_MANIFEST_NAME}")
  set(files ${CMAKE_INSTALL_MANIFEST_FILES})
  # Files an earlier install here wrote and this one did not stay listed.
  mivo_read_manifest("${prefix}" earlier_files earlier_folders)
  foreach(file IN LISTS earlier_files)
    if(EXISTS "${file}" AND NOT file STREQUAL manifest)
      list(APPEND files "${file}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT folder IN_LIST MIVO_CHECKED_FOLDERS)
      message(AUTHOR_WARNING "${folder} is missing from MIVO_INSTALL_FOLDERS: "
                             "uninstalling would leave it behind")
    endif()
  endforeach()
  # Deepest first, so that each folder is empty when its turn comes.
  set(folders ${MIVO_CREATED_FOLDERS})
  list(SORT folders)
  list(REVERSE folders)
  set(text "")
  foreach(file IN LISTS files)
    string(APPEND text "${file}\n")
  endforeach()
  string(APPEND text "${manifest}\n")
  foreach(folder IN LISTS folders)
    string(APPEND text "${folder}/\n")
  endforeach()
  message(STATUS "Writing: ${manifest}")
  file(WRITE "${manifest}" "${text}")
  mivo_refresh_desktop_caches("${prefix}")
endfunction()
