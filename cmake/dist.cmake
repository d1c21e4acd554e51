# The release package: Zarvex-<version>.zip with the 32-bit program, the 64-bit one as Zarvex64.exe
# (recovery environments of 64-bit Windows run no 32-bit programs), the user guide and Version.ini.
# Made from the 32-bit build; the 64-bit program is built from the same sources beside it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()
include(ExternalProject)
set(ZARVEX_PRODUCT64_DIR ${CMAKE_BINARY_DIR}/product64)
ExternalProject_Add(zarvex64
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ZARVEX_PRODUCT64_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
             -DZARVEX_TESTS=OFF -DZARVEX_UPDATE_URL=${ZARVEX_UPDATE_URL}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ZARVEX_PRODUCT64_DIR} --target Zarvex
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${ZARVEX_PRODUCT64_DIR}/bin/Zarvex.exe
  BUILD_ALWAYS TRUE
  EXCLUDE_FROM_ALL TRUE)
set(ZARVEX_PRODUCT64_EXE ${ZARVEX_PRODUCT64_DIR}/bin/Zarvex.exe)

set(ZARVEX_DIST_DIR ${CMAKE_BINARY_DIR}/dist/Zarvex-${PROJECT_VERSION})
set(ZARVEX_DIST_ZIP ${CMAKE_BINARY_DIR}/Zarvex-${PROJECT_VERSION}.zip)
add_custom_command(
  OUTPUT ${ZARVEX_DIST_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZARVEX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVEX_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Zarvex> ${ZARVEX_DIST_DIR}/Zarvex.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${ZARVEX_PRODUCT64_EXE} ${ZARVEX_DIST_DIR}/Zarvex64.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/ReadMe.txt ${ZARVEX_DIST_DIR}/ReadMe.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/Version.ini ${ZARVEX_DIST_DIR}/Version.ini
  COMMAND ${CMAKE_COMMAND} -E chdir ${ZARVEX_DIST_DIR}
          ${CMAKE_COMMAND} -E tar cf ${ZARVEX_DIST_ZIP} --format=zip Zarvex.exe Zarvex64.exe ReadMe.txt Version.ini
  DEPENDS Zarvex zarvex64 ${ZARVEX_PRODUCT64_EXE} ${CMAKE_SOURCE_DIR}/assets/ReadMe.txt ${CMAKE_SOURCE_DIR}/assets/Version.ini
  COMMENT "Packing ${ZARVEX_DIST_ZIP}")
add_custom_target(dist DEPENDS ${ZARVEX_DIST_ZIP})
