# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what the install of Mivo into one prefix wrote: the files of
# <prefix>/share/mivo/install_manifest.txt, the folders that install created
# (when empty), and the file type's registration. Other prefixes' installs
# and files that others put into the same folders stay.
# usage: cmake -D PREFIX=DIR -P tools/uninstall.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -D PREFIX=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/install_records.cmake")
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
set(manifest "${prefix}/${MIVO_MANIFEST_NAME}")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "No Mivo install under ${prefix}: ${manifest} is missing")
endif()
mivo_read_manifest("${prefix}" files folders)

# A list that names anything outside its own prefix is not trusted.
foreach(path IN LISTS files folders)
  string(FIND "${path}" "${prefix}/" at)
  if(NOT at EQUAL 0 AND NOT path STREQUAL prefix)
    message(FATAL_ERROR "${manifest} names ${path}, outside ${prefix}: nothing removed")
  endif()
endforeach()

foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

# The caches that registering wrote are rebuilt without Mivo's entries; with
# no file type left, the whole database goes (all of share/mime but its
# packages folder is made from that folder), and with no menu entry left, the
# menu's cache.
file(GLOB other_types "${prefix}/share/mime/packages/*")
if(NOT other_types AND IS_DIRECTORY "${prefix}/share/mime")
  message(STATUS "Removing: ${prefix}/share/mime/* (the file type database)")
  file(GLOB database LIST_DIRECTORIES true "${prefix}/share/mime/*")
  list(REMOVE_ITEM database "${prefix}/share/mime/packages")
  file(REMOVE_RECURSE ${database})
endif()
file(GLOB_RECURSE other_entries "${prefix}/share/applications/*.desktop")
if(NOT other_entries AND EXISTS "${prefix}/share/applications/mimeinfo.cache")
  message(STATUS "Removing: ${prefix}/share/applications/mimeinfo.cache")
  file(REMOVE "${prefix}/share/applications/mimeinfo.cache")
endif()
mivo_refresh_desktop_caches("${prefix}")
# update-mime-database keeps the folder of a media type whose last type went.
file(GLOB media_folders LIST_DIRECTORIES true "${prefix}/share/mime/*")
foreach(folder IN LISTS media_folders)
  if(IS_DIRECTORY "${folder}" AND NOT folder STREQUAL "${prefix}/share/mime/packages")
    execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE status ERROR_QUIET)
  endif()
endforeach()

foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${folder}")
    # rmdir removes only an empty folder.
    execute_process(COMMAND rmdir "${folder}" RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "Removing: ${folder}/")
    else()
      message(STATUS "Keeping: ${folder}/ (not empty)")
    endif()
  endif()
endforeach()
