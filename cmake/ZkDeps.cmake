# Third-party libraries, all from Debian's packages (scripts/packages.txt).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# Labels measure their text with FreeType and HarfBuzz, the two libraries SDL_ttf draws it with.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
# The SDL libraries' headers without the libraries themselves: the engine and
# the desktop host open SDL2, SDL2_ttf, SDL2_mixer and SDL2_image at run time
# (engine/platform/SharedLibrary.h), so a headless run loads none of them.
add_library(zk_sdl_headers INTERFACE)
foreach(_zk_sdl SDL2 SDL2_TTF SDL2_MIXER SDL2_IMAGE)
  target_include_directories(zk_sdl_headers SYSTEM INTERFACE
    $<TARGET_PROPERTY:PkgConfig::${_zk_sdl},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(zk_sdl_headers INTERFACE $<TARGET_PROPERTY:PkgConfig::${_zk_sdl},INTERFACE_COMPILE_OPTIONS>)
endforeach()
find_package(RapidJSON REQUIRED)
if(NOT TARGET zk_rapidjson)
  add_library(zk_rapidjson INTERFACE)
  target_include_directories(zk_rapidjson SYSTEM INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})
endif()
find_package(CURL REQUIRED)
if(ZK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
# PNG files are decoded straight into the software renderer's textures.
find_package(PNG REQUIRED)
# The JNI half needs a JDK: without JAVA_HOME, the one the javac on the path
# belongs to, so that JNI is looked for once, where it is.
find_package(Java COMPONENTS Development)
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME} AND Java_JAVAC_EXECUTABLE)
  get_filename_component(_zk_javac "${Java_JAVAC_EXECUTABLE}" REALPATH)
  get_filename_component(_zk_jdk "${_zk_javac}" DIRECTORY)
  get_filename_component(_zk_jdk "${_zk_jdk}" DIRECTORY)
  set(JAVA_HOME "${_zk_jdk}")
endif()
find_package(JNI COMPONENTS JVM)
