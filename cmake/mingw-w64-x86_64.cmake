# Cross toolchain for 64-bit Windows: Debian's mingw-w64 with the posix thread model (std::thread
# and std::mutex need it). scripts/windows.sh passes the prefixes of Qt, SQLite and GoogleTest built
# for this target in CMAKE_FIND_ROOT_PATH; the mingw sysroot is always searched.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(BREVIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/${BREVIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${BREVIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${BREVIX_MINGW_TRIPLET}-windres)
set(CMAKE_AR           /usr/bin/${BREVIX_MINGW_TRIPLET}-ar)
set(CMAKE_RANLIB       /usr/bin/${BREVIX_MINGW_TRIPLET}-ranlib)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${BREVIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs of the build (the sample tool, the test programs) run under Wine, through a script that
# keeps Wine's own processes off their output streams.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
