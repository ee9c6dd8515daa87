# Compiler settings shared by every target of the project, as an interface target
# that each target links, so that nothing is set through global flag strings.
add_library(quenby_options INTERFACE)
# C and C++ only: resource scripts (Windows) go through another compiler.
target_compile_options(quenby_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall$<SEMICOLON>-Wextra>)
if(QUENBY_WERROR)
    target_compile_options(quenby_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

if(QUENBY_SANITIZE)
    # A sanitizer build instruments every target, so the flags go on the shared
    # interface target; test programs that dlopen a plug-in must be built alike.
    target_compile_options(quenby_options INTERFACE
        -fsanitize=${QUENBY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(quenby_options INTERFACE -fsanitize=${QUENBY_SANITIZE})
    if(QUENBY_SANITIZE MATCHES "thread")
        # Indirect functions are resolved before ThreadSanitizer's runtime starts.
        target_compile_definitions(quenby_options INTERFACE QUENBY_NO_CPU_DISPATCH)
    endif()
endif()

if(WIN32)
    # Programs and plug-ins for Windows carry their own C and C++ runtime and
    # thread library, so they run on any Windows (and under Wine) without
    # mingw-w64's DLLs beside them. Release builds are linked without symbols:
    # the files tested are the files shipped (cmake/QuenbyPackage.cmake).
    target_link_options(quenby_options INTERFACE -static $<$<CONFIG:Release>:-s>)
endif()
