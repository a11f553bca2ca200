# kvor_library(NAME DEPS...): a static library from every source of the current folder
# (sub-folders included), linking the given targets publicly.
function(kvor_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# kvor_test(NAME SOURCES... LIBS libs... [LABELS labels...] [FIXTURES fixtures...] [X11 | X11_WM])
# A QtTest executable run by CTest on the offscreen platform; with X11 on the xcb platform in a
# virtual X server of its own, for the tests that look at what the window system receives; with
# X11_WM the same under the window manager openbox, on a laptop's 1366 x 768 screen
# (tests/support/xsession.sh, helpers to read the screen back in tests/support/XWindows.h).
#
# The tests that need what only Linux offers, with the reason. In a Windows build their targets
# exist but are not built, and CTest lists each as skipped with the label linux-only and the reason.
set(KVOR_LINUX_ONLY_TESTS
    tst_fault_disk "a full disk made with tmpfs, unshare and RLIMIT_FSIZE"
    tst_fault_second_copy "flock and xdotool against a second copy"
    tst_app_form "inotify watching the saved files"
    tst_app_window_system "xprop and xwininfo on the X window system"
    tst_label_dialog "xprop and xwininfo on the X window system"
    tst_print_queue "a CUPS queue of the build machine"
    tst_fault_server "SIGKILL and SIGSTOP sent to the Linux MariaDB server of its fixture")

function(kvor_test name)
    cmake_parse_arguments(T "X11;X11_WM" "" "SOURCES;LIBS;LABELS;FIXTURES" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
    if(WIN32)
        # tests/support/HostTool.h reaches the Wine runner's host bridge over loopback.
        find_package(Qt6 REQUIRED COMPONENTS Network)
        target_link_libraries(${name} PRIVATE Qt6::Network)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        KVOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KVOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
    list(FIND KVOR_LINUX_ONLY_TESTS ${name} linux_only)
    if(WIN32 AND linux_only GREATER -1)
        math(EXPR linux_only "${linux_only} + 1")
        list(GET KVOR_LINUX_ONLY_TESTS ${linux_only} reason)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        add_test(NAME ${name} COMMAND sh -c "echo 'Linux only: ${reason}'; exit 77")
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS "linux-only;${T_LABELS}")
        return()
    endif()
    if(T_X11_WM)
        foreach(tool Xvfb openbox xprop xwd xwdtopnm xdotool)
            find_program(KVOR_TOOL_${tool} ${tool})
            if(NOT KVOR_TOOL_${tool})
                message(FATAL_ERROR "${name} needs ${tool} (installed by scripts/deps.sh)")
            endif()
        endforeach()
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/xsession.sh --wm --screen 1366x768 --
                 $<TARGET_FILE:${name}>)
        set(platform xcb)
    elseif(T_X11)
        find_program(KVOR_XVFB_RUN xvfb-run)
        if(NOT KVOR_XVFB_RUN)
            message(FATAL_ERROR "${name} needs xvfb-run (package xvfb, installed by scripts/deps.sh)")
        endif()
        if(WIN32)
            add_test(NAME ${name} COMMAND ${KVOR_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                                          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
            set(platform windows)
        else()
            add_test(NAME ${name} COMMAND ${KVOR_XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
            set(platform xcb)
        endif()
    elseif(WIN32)
        # Under Wine only QTest's TAP output reaches the log.
        add_test(NAME ${name} COMMAND ${name} -o -,tap)
        set(platform offscreen)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set(platform offscreen)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=${platform};LC_ALL=C.UTF-8"
        LABELS "${T_LABELS}" TIMEOUT 600)
    if(T_FIXTURES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
endfunction()

# Cross-built for Windows, the tests and the programs run at build time go through Wine by way of
# build/wine-run.sh (see cmake/wine-run.sh.in).
if(WIN32 AND CMAKE_CROSSCOMPILING)
    find_program(KVOR_WINE NAMES wine wine64 REQUIRED)
    set(KVOR_WINE_PREFIX "${PROJECT_BINARY_DIR}/wine")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
                    OUTPUT_VARIABLE kvor_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(kvor_runtime_dir "${kvor_libgcc}" DIRECTORY)
    set(KVOR_WINE_PATH "Z:${KVOR_WINDOWS_SDK}/bin;Z:${KVOR_WINDOWS_SDK}/lib/mariadb;Z:${kvor_runtime_dir};Z:/usr/x86_64-w64-mingw32/lib")
    # The fonts the program is designed with, in the one folder the offscreen platform reads.
    set(KVOR_WINE_FONTS "${PROJECT_BINARY_DIR}/wine-fonts")
    file(GLOB kvor_fonts /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf
         /usr/share/wine/fonts/tahoma*.ttf)
    file(COPY ${kvor_fonts} DESTINATION "${KVOR_WINE_FONTS}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE @ONLY)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_BINARY_DIR}/wine-run.sh")
    set(KVOR_RUN_ON_BUILD_HOST "${PROJECT_BINARY_DIR}/wine-run.sh")
else()
    set(KVOR_RUN_ON_BUILD_HOST "")
endif()
