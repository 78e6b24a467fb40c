# The page: the program with the web host, built by emscripten's em++ into
# one self-contained web/index.html (`make web`).  Included by the top-level
# CMakeLists.txt when the compiler is emscripten's; nothing else of the
# native build (other hosts, tests, benches) is made here.
#   VT_WEB_DEPS  the prefix tools/web/deps.sh filled (pixman and FreeType)
#   VT_RC        the native build's resource compiler (tools/rc)
#   VT_WEB_OUT   where index.html goes
set(VT_WEB_DEPS "" CACHE PATH "pixman and FreeType built for the web (tools/web/deps.sh)")
set(VT_RC "" CACHE FILEPATH "the native vt_rc")
set(VT_WEB_OUT "${CMAKE_BINARY_DIR}" CACHE PATH "where index.html goes")
if(NOT EXISTS "${VT_WEB_DEPS}/lib/libpixman-1.a" OR NOT EXISTS "${VT_WEB_DEPS}/lib/libfreetype.a")
  message(FATAL_ERROR "VT_WEB_DEPS (${VT_WEB_DEPS}) holds no pixman and FreeType: run tools/web/deps.sh")
endif()
if(NOT EXISTS "${VT_RC}")
  message(FATAL_ERROR "VT_RC (${VT_RC}) is not the native resource compiler: build the native tree first")
endif()

add_library(vt_web_pixman STATIC IMPORTED)
set_target_properties(vt_web_pixman PROPERTIES IMPORTED_LOCATION ${VT_WEB_DEPS}/lib/libpixman-1.a
  INTERFACE_INCLUDE_DIRECTORIES ${VT_WEB_DEPS}/include/pixman-1)
add_library(vt_web_freetype STATIC IMPORTED)
set_target_properties(vt_web_freetype PROPERTIES IMPORTED_LOCATION ${VT_WEB_DEPS}/lib/libfreetype.a
  INTERFACE_INCLUDE_DIRECTORIES ${VT_WEB_DEPS}/include/freetype2)

set(VT_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
set(VT_WEB_DIRS platform/base platform/kernel platform/gdi platform/user platform/user/controls
  platform/hosts/web shell password scene setup)
set(sources)
foreach(dir ${VT_WEB_DIRS})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND sources ${found})
endforeach()
# PNG output needs libpng, which the page does without (it shows its screen
# on the canvas).
list(FILTER sources EXCLUDE REGEX "/platform/gdi/png\\.cpp$")
# Of the files the hosts share, those the page's host and entry use; the
# others serve the desktop's hosts (the desktop's hold, the window icon, the
# recording, the fps overlay).
foreach(f host_table keys main report resize_restart saver_protection script)
  list(APPEND sources ${CMAKE_SOURCE_DIR}/platform/hosts/${f}.cpp)
endforeach()
# --version prints it, as natively.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/base/cmdline.cpp PROPERTIES
  COMPILE_DEFINITIONS VT_VERSION="${PROJECT_VERSION}")

set(res ${CMAKE_BINARY_DIR}/gen/vt_res_vantrel.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/gen)
file(GLOB_RECURSE resdeps CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
add_custom_command(OUTPUT ${res}
  COMMAND ${VT_RC} --rc ${CMAKE_SOURCE_DIR}/resources/vantrel.rc --def ${CMAKE_SOURCE_DIR}/resources/vantrel.def
    --symbol vt_resources_vt_res_vantrel --out ${res}
  DEPENDS ${VT_RC} ${resdeps}
  COMMENT "Compiling resources for the page")

# The text faces: the bitmap strikes of the sans-serif family the program's
# fonts map to, at their paths on Debian, so the page picks the very strikes
# the native program picks.
file(GLOB VT_WEB_FONTS /usr/share/fonts/X11/75dpi/helv[RB][0-9][0-9].pcf.gz
  /usr/share/fonts/X11/100dpi/helv[RB][0-9][0-9].pcf.gz)
if(NOT VT_WEB_FONTS)
  message(FATAL_ERROR "the page needs the fonts of xfonts-75dpi and xfonts-100dpi (tools/deps.sh)")
endif()
set(embed)
foreach(f ${VT_WEB_FONTS})
  list(APPEND embed "SHELL:--embed-file ${f}@${f}")
endforeach()

set(web ${CMAKE_SOURCE_DIR}/platform/hosts/web)
add_executable(vantrel ${sources} ${res})
set_target_properties(vantrel PROPERTIES OUTPUT_NAME index SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${VT_WEB_OUT})
target_include_directories(vantrel PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(vantrel PRIVATE ${VT_WARNINGS} -O2)
target_link_libraries(vantrel PRIVATE vt_web_pixman vt_web_freetype)
# Win16's MAKEINTRESOURCE tells a resource number from a string's address by
# the address being below 0x10000: the program's data starts above it.
target_link_options(vantrel PRIVATE -O2 -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432 -sGLOBAL_BASE=65536 -sENVIRONMENT=web -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 -sMINIFY_HTML=0 -sFORCE_FILESYSTEM=1
  "SHELL:-sEXPORTED_RUNTIME_METHODS=FS" --shell-file ${web}/shell.html --pre-js ${web}/page.js ${embed})
set_property(TARGET vantrel APPEND PROPERTY LINK_DEPENDS ${web}/shell.html ${web}/page.js)
