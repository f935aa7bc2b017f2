# Cross build for 32-bit Windows. These programs are linked here but cannot be run on these machines.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TESSAREL_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(TESSAREL_RUN_UNDER_WINE OFF)
