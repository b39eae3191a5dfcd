# One INTERFACE target carries the language level, warnings and Qt strictness to every target.
add_library(zks_options INTERFACE)
target_compile_features(zks_options INTERFACE cxx_std_20)
target_compile_options(zks_options INTERFACE -Wall -Wextra)
# Warnings stop the build where the project's own developers build (the dev, asan and CI presets);
# a packager or a user building with another compiler still gets a program.
option(ZKS_WERROR "Treat compiler warnings as errors" OFF)
if(ZKS_WERROR)
    target_compile_options(zks_options INTERFACE -Werror)
endif()
target_compile_definitions(zks_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

option(ZKS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZKS_SANITIZE)
    target_compile_options(zks_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(zks_options INTERFACE -fsanitize=address,undefined)
endif()

# Precompiled headers: most of a translation unit's time here is parsing Qt's headers, the same in
# every file. Two headers are compiled once and reused by every target of their kind: one of Qt
# Core, Gui and Sql and the standard library for the layers (Widgets stays out, so that a layer
# below ui still cannot reach a widget class), and one with Qt Test and Widgets for the tests. Their contents test no macro that differs between the targets that reuse them; a
# precompiled header that does not fit a target would fail its build (-Winvalid-pch with the
# warnings as errors) rather than quietly cost the time again. The fuzz build goes without them,
# which keeps every layer's own includes complete.
option(ZKS_PCH "Compile the common headers once" ON)
set(zks_pch_core
    <algorithm> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
    <QColor> <QFont> <QFontMetricsF> <QImage> <QPainter>
    <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
if(ZKS_PCH)
    add_library(zks_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(zks_pch_core PRIVATE zks_options Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network)
    target_precompile_headers(zks_pch_core PRIVATE ${zks_pch_core})
endif()
# zks_reuse_pch(target KIND): the target compiles with the precompiled header of that kind (core, test).
function(zks_reuse_pch target kind)
    if(ZKS_PCH)
        target_precompile_headers(${target} REUSE_FROM zks_pch_${kind})
        target_compile_options(${target} PRIVATE -Winvalid-pch)
    endif()
endfunction()

# zks_add_layer(name SOURCES... DEPENDS...) builds one layer as the static library zks_<name>.
# DEPENDS names the layers (zks_<layer>) whose headers the layer includes, and the libraries it
# uses. A layer's headers are addressed as "<name>/x.h" from an include root of its own under the
# build folder, which reaches only the layer and the layers that link it: a header of a layer
# outside the declared ones does not compile. The layering test checks that DEPENDS names exactly
# the layers the sources include.
function(zks_add_layer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(zks_${name} STATIC ${ARG_SOURCES})
    set(root ${PROJECT_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
    target_include_directories(zks_${name} PUBLIC ${root})
    target_link_libraries(zks_${name} PUBLIC zks_options ${ARG_DEPENDS})
    zks_reuse_pch(zks_${name} core)
endfunction()

# zks_add_test(name [ODBC] SOURCES... LIBS...) registers one Qt Test executable with CTest.
# ODBC: the test uses the shared ODBC test database, so it never runs alongside another such test.
function(zks_add_test name)
    cmake_parse_arguments(ARG "ODBC" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zks_options zks_testsupport Qt6::Test ${ARG_LIBS})
    zks_reuse_pch(${name} test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ZKS_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZKS_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
        TIMEOUT 300)
    if(ARG_ODBC)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK zks_odbc)
    endif()
endfunction()

# The libFuzzer harnesses of tests/fuzz, in a build directory of their own with clang
# (scripts/fuzz): every library is instrumented for the fuzzer and the sanitizers.
option(ZKS_FUZZ "Build only the libraries and the fuzz harnesses, with clang" OFF)
if(ZKS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZKS_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++-14)")
    endif()
    target_compile_options(zks_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
    target_link_options(zks_options INTERFACE -fsanitize=address,undefined)
endif()
