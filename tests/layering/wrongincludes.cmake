# Runs the layering check on copies of src/ and tools/, each with one fault planted, and fails unless the
# check refuses every fault with the message that names it. The untouched copy must pass.
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P wrongincludes.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")

# plant(<case> <file under src, or tools/... or README.md> APPEND <line> | REPLACE <text> WITH <text>, then PASSES or EXPECT <regex>)
function(plant name file mode text)
    cmake_parse_arguments(ARG "PASSES" "WITH;EXPECT" "" ${ARGN})
    set(copy ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${copy})
    file(COPY ${SOURCE_DIR}/src ${SOURCE_DIR}/tools ${SOURCE_DIR}/README.md DESTINATION ${copy})
    if(file MATCHES "^(tools/|README)")
        set(path ${file})
    else()
        set(path src/${file})
    endif()
    if(mode STREQUAL "APPEND")
        file(APPEND ${copy}/${path} "${text}\n")
    elseif(mode STREQUAL "REPLACE")
        file(READ ${copy}/${path} content)
        string(FIND "${content}" "${text}" at)
        if(at EQUAL -1)
            list(APPEND failures "${name}: ${path} no longer holds '${text}'")
            set(failures ${failures} PARENT_SCOPE)
            return()
        endif()
        string(REPLACE "${text}" "${ARG_WITH}" content "${content}")
        file(WRITE ${copy}/${path} "${content}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
    if(ARG_PASSES)
        if(NOT result EQUAL 0)
            list(APPEND failures "${name}: the check refused an untouched copy: ${out}")
        endif()
    elseif(result EQUAL 0)
        list(APPEND failures "${name}: the check passed")
    elseif(NOT out MATCHES "${ARG_EXPECT}")
        list(APPEND failures "${name}: the check failed without saying '${ARG_EXPECT}': ${out}")
    endif()
    file(REMOVE_RECURSE ${copy})
    set(failures ${failures} PARENT_SCOPE)
endfunction()

plant(untouched platform/twips.h APPEND "" PASSES)
plant(undeclared_layer chart/chartgrid.h APPEND "#include \"reportwindow/reportpreview.h\""
      EXPECT "src/chart/chartgrid.h includes reportwindow/reportpreview.h, but layer chart does not declare zks_reportwindow")
plant(chart_without_selection chart/CMakeLists.txt REPLACE " zks_selection" WITH ""
      EXPECT "src/chart/chartdatatext.h includes selection/selectionstate.h, but layer chart does not declare zks_selection")
plant(widgets_below_ui platform/twips.h APPEND "#include <QtWidgets/QWidget>"
      EXPECT "src/platform/twips.h includes QtWidgets/QWidget, but layer platform and the layers below it do not link Qt6::Widgets")
plant(declared_unused menu/CMakeLists.txt REPLACE "zks_services)" WITH "zks_services zks_engine)"
      EXPECT "layer menu declares zks_engine but includes none of its headers")
plant(src_on_include_path ui/CMakeLists.txt APPEND "target_include_directories(zks_ui PUBLIC \${PROJECT_SOURCE_DIR}/src)"
      EXPECT "src/ui/CMakeLists.txt puts src/ on an include path")
plant(folder_without_layer stray/CMakeLists.txt APPEND "add_library(zks_stray STATIC stray.cpp)"
      EXPECT "src/stray/CMakeLists.txt builds no layer")
plant(tool_undeclared_layer tools/export/main.cpp APPEND "#include \"reportwindow/reportpreview.h\""
      EXPECT "tools/export/main.cpp includes reportwindow/reportpreview.h, but tools/export does not link it")
plant(tool_unlinked_layer tools/headless/CMakeLists.txt REPLACE " zks_batch" WITH ""
      EXPECT "tools/headless/headlessrun.h includes batch/batchrun.h, but tools/headless does not link it")
plant(environment_inside_a_layer services/env.cpp APPEND "static const QString root = qEnvironmentVariable(\"ZKS_ROOT\");"
      EXPECT "src/services/env.cpp reads the environment, which only the entry points do")
plant(readme_wrong_includes README.md REPLACE "| `platform`, `services`, `catalogue`, `report` |" WITH "| `platform`, `catalogue`, `report` |"
      EXPECT "README.md: layer suite includes \\[catalogue, platform, report\\] by its table, \\[catalogue, platform, report, services\\] by its DEPENDS")
plant(readme_layer_missing README.md REPLACE "| `menu` |" WITH "| menu |"
      EXPECT "README.md: layer menu has no row in the table of layers")
plant(cycle platform/CMakeLists.txt REPLACE "DEPENDS" WITH "DEPENDS zks_services"
      EXPECT "layer platform depends on itself")

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "wrong includes not refused:\n  ${text}")
endif()
message(STATUS "the layering check refuses every planted fault")
