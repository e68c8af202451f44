# Cross-builds the macOS bundle with clang and ld64.lld. There is no SDK: the plug-in includes
# no system header, and it links against our own text stubs of the two system libraries.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The oldest system that Apple's current tools still target. It reads SHA-256-only code
# directories (10.11.4 and later do), and the plug-in needs nothing newer.
set(PELUND_MACOS_MIN_VERSION 10.13)
set(PELUND_MACOS_TARGET x86_64-apple-macos${PELUND_MACOS_MIN_VERSION})
# arm64 exists on macOS only from 11.
set(PELUND_MACOS_ARM64_TARGET arm64-apple-macos11)

set(PELUND_LLVM_BIN /usr/lib/llvm-14/bin)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${PELUND_MACOS_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${PELUND_MACOS_TARGET})
set(CMAKE_AR ${PELUND_LLVM_BIN}/llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PELUND_LLVM_BIN}/llvm-ranlib CACHE FILEPATH "")
set(PELUND_LIPO ${PELUND_LLVM_BIN}/llvm-lipo)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")

# macOS's C++ runtime; the plug-in includes none of its headers.
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")

# Without the stubs nothing links, so the compiler checks stop at object files.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The linker version makes clang pass -platform_version, the form ld64.lld requires.
set(CMAKE_MODULE_LINKER_FLAGS_INIT "--ld-path=${PELUND_LLVM_BIN}/ld64.lld -mlinker-version=711 -nostdlib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_MODULE_LINKER_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CMAKE_MODULE_LINKER_FLAGS_INIT}")
