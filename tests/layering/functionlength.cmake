# Runs the function-length check on small planted sources and fails unless it refuses each long function with
# the place and length that name it, and passes what only looks long: a class, a table, braces in literals.
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P functionlength.cmake
cmake_minimum_required(VERSION 3.25)

set(failures "")

# A body of `lines` lines from its opening brace to its closing one.
function(body lines out)
    math(EXPR inner "${lines} - 2")
    string(REPEAT "    step();\n" ${inner} statements)
    set(${out} "{\n${statements}}\n" PARENT_SCOPE)
endfunction()

# check(<case> <source text> [ALLOW <allow-list text>] PASSES | EXPECT <regex>): the text as src/planted.cpp.
function(check name text)
    cmake_parse_arguments(ARG "PASSES" "ALLOW;EXPECT" "" ${ARGN})
    set(copy ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${copy})
    file(WRITE ${copy}/src/planted.cpp "${text}")
    file(WRITE ${copy}/allowed.txt "${ARG_ALLOW}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -DALLOWED=${copy}/allowed.txt -P
                            ${SOURCE_DIR}/cmake/CheckFunctionLength.cmake
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
    if(ARG_PASSES AND NOT result EQUAL 0)
        list(APPEND failures "${name}: refused: ${out}")
    elseif(NOT ARG_PASSES AND result EQUAL 0)
        list(APPEND failures "${name}: passed")
    elseif(NOT ARG_PASSES AND NOT out MATCHES "${ARG_EXPECT}")
        list(APPEND failures "${name}: refused without '${ARG_EXPECT}': ${out}")
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

body(150 limit)
body(151 over)
body(200 long)
check(at_the_limit "#include <x>\n\nvoid f()\n${limit}" PASSES)
check(over_the_limit "#include <x>\n\nvoid f()\n${over}" EXPECT "src/planted.cpp:4: a function of 151 lines")
# Braces in literals and comments that would end the function early if they were read as code.
check(braces_in_literals
      "int g(int a)\n{\n    const char* s = \"}}\\\"}\";\n    char c = '}';\n    // }\n    /* }\n } */\n    return a;\n${long}}\n"
      EXPECT "src/planted.cpp:2: a function of 208 lines")
# A namespace, a long class with short members, a long table and an enum hold no long function.
string(REPEAT "    int m() const { return 1; }\n" 200 members)
string(REPEAT "    {1, \"a{\"},\n" 200 rows)
check(scopes_and_tables
      "namespace zks {\nnamespace {\nenum class E { A, B };\nstruct Row { int n; const char* t; };\nconst Row rows[] = {\n${rows}};\n}\nclass C final : public B\n{\npublic:\n${members}};\n}\n"
      PASSES)
# A member function defined in its class and a constructor with braced initialisers are found.
check(member_function "class C\n{\n    void f()\n    ${over}};\n" EXPECT "src/planted.cpp:4: a function of 151 lines")
check(initialisers "C::C() : m_a{1}, m_b{2}\n${limit}" EXPECT "src/planted.cpp:1: a function of 151 lines")
check(allowed "void f()\n${long}" ALLOW "src/planted.cpp # being split\n" PASSES)
check(allowed_but_short "void f()\n${limit}" ALLOW "src/planted.cpp\n" EXPECT "src/planted.cpp is on the allow-list.*take it off")

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "function length check:\n  ${text}")
endif()
