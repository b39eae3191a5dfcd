# Checks that every layer under src/ declares exactly the layers it includes.
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckLayers.cmake
# A layer is a folder of src/ whose CMakeLists.txt calls zks_add_layer(<folder> ... DEPENDS ...).
# It fails when a folder of src/ builds no layer, when a build file puts src/ itself on an include
# path, when a source of a layer includes "<other>/..." of a layer it does not declare as
# zks_<other>, when a declared layer is never included, when the declarations form a cycle, or
# when a source includes <Qt<Module>/...> of a Qt module that neither the layer nor a layer below
# it links (so QtWidgets stays out of the layers below ui).
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "layering: pass -DSOURCE_DIR=<checkout>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(src ${SOURCE_DIR}/src)

# The layers and what each declares.
set(layers "")
file(GLOB lists RELATIVE ${src} ${src}/*/CMakeLists.txt)
foreach(list IN LISTS lists)
    get_filename_component(folder ${list} DIRECTORY)
    file(READ ${src}/${list} text)
    string(REGEX MATCH "zks_add_layer\\(([^)]*)\\)" call "${text}")
    if(NOT call)
        message(FATAL_ERROR "layering: src/${list} builds no layer; each folder of src/ is one zks_add_layer()")
    endif()
    string(REGEX MATCH "^zks_add_layer\\([ \t\r\n]*([A-Za-z0-9_]+)" head "${call}")
    if(NOT CMAKE_MATCH_1 STREQUAL folder)
        message(FATAL_ERROR "layering: src/${folder} builds layer '${CMAKE_MATCH_1}'; a layer is named after its folder")
    endif()
    list(APPEND layers ${folder})
    set(declared_${folder} "")
    set(qt_${folder} "")
    string(REGEX MATCH "DEPENDS(.*)\\)$" depends "${call}")
    string(REGEX MATCHALL "[A-Za-z0-9_:]+" tokens "${CMAKE_MATCH_1}")
    foreach(token IN LISTS tokens)
        if(token MATCHES "^zks_([a-z0-9_]+)$")
            list(APPEND declared_${folder} ${CMAKE_MATCH_1})
        elseif(token MATCHES "^Qt6::([A-Za-z]+)$")
            list(APPEND qt_${folder} ${CMAKE_MATCH_1})
        endif()
    endforeach()
endforeach()

set(errors "")

# src/ itself on an include path would reach every layer's headers.
file(GLOB_RECURSE build_lists RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/CMakeLists.txt ${SOURCE_DIR}/src/*/CMakeLists.txt
     ${SOURCE_DIR}/tools/*/CMakeLists.txt ${SOURCE_DIR}/tests/*/CMakeLists.txt ${SOURCE_DIR}/CMakeLists.txt
     ${SOURCE_DIR}/cmake/*.cmake)
# The recursive glob also reaches build folders inside the checkout (build/, build-asan/, ...), and
# the copies of src/ that another test plants there while this one runs.
list(FILTER build_lists INCLUDE REGEX "^(CMakeLists\\.txt|(src|tools|tests|cmake)/.*)$")
foreach(list IN LISTS build_lists)
    file(STRINGS ${SOURCE_DIR}/${list} lines REGEX "include_directories")
    foreach(line IN LISTS lines)
        if(line MATCHES "(PROJECT|CMAKE)_SOURCE_DIR}/src[ \t)]" OR line MATCHES "(PROJECT|CMAKE)_SOURCE_DIR}/src$")
            list(APPEND errors "${list} puts src/ on an include path: ${line}")
        endif()
    endforeach()
endforeach()

# Cycles, and the Qt modules each layer reaches through the layers below it.
foreach(layer IN LISTS layers)
    set(reached "")
    set(work ${declared_${layer}})
    set(modules ${qt_${layer}})
    while(work)
        list(POP_FRONT work next)
        if(next IN_LIST reached)
            continue()
        endif()
        list(APPEND reached ${next})
        if(next STREQUAL layer)
            list(APPEND errors "layer ${layer} depends on itself through its declared layers")
            break()
        endif()
        if(next IN_LIST layers)
            list(APPEND work ${declared_${next}})
            list(APPEND modules ${qt_${next}})
        endif()
    endwhile()
    set(modules_${layer} ${modules})
endforeach()

# The includes of each layer's sources.
foreach(layer IN LISTS layers)
    set(included "")
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${src}/${layer}/*.h ${src}/${layer}/*.cpp)
    list(SORT sources)
    foreach(source IN LISTS sources)
        file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS lines)
            string(REGEX MATCH "include[ \t]*[<\"]([^>\"]+)[>\"]" found "${line}")
            set(header ${CMAKE_MATCH_1})
            if(header MATCHES "^([A-Za-z0-9_]+)/")
                set(top ${CMAKE_MATCH_1})
                if(top IN_LIST layers)
                    if(NOT top STREQUAL layer)
                        list(APPEND included ${top})
                        if(NOT top IN_LIST declared_${layer})
                            list(APPEND errors
                                 "${source} includes ${header}, but layer ${layer} does not declare zks_${top}")
                        endif()
                    endif()
                elseif(top MATCHES "^Qt([A-Za-z]+)$")
                    set(module ${CMAKE_MATCH_1})
                    if(NOT module IN_LIST modules_${layer})
                        list(APPEND errors
                             "${source} includes ${header}, but layer ${layer} and the layers below it do not link Qt6::${module}")
                    endif()
                endif()
            endif()
        endforeach()
    endforeach()
    foreach(dependency IN LISTS declared_${layer})
        if(NOT dependency IN_LIST included)
            list(APPEND errors "layer ${layer} declares zks_${dependency} but includes none of its headers")
        endif()
    endforeach()
endforeach()

if(errors)
    list(REMOVE_DUPLICATES errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "layering:\n  ${text}")
endif()
list(LENGTH layers count)
message(STATUS "layering: the ${count} layers include exactly the layers they declare")
