# Makes one manual page from a program's --help (cmake -P, called by zks_add_manpage):
#   -DHELP2MAN=... -DGZIP=... -DPROGRAM=<executable> -DNAME=<page name> -DSUMMARY=<one line>
#   -DVERSION=<version> -DSOURCE=<footer> -DOUTPUT=<page.1.gz> [-DINCLUDE=<help2man include file>]
# help2man files a help's "Exit status:" block as a sub-section of the section before it; the page gives it the
# section of its own that manual pages have.
foreach(var HELP2MAN GZIP PROGRAM NAME SUMMARY VERSION SOURCE OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "MakeManPage: ${var} is not set")
    endif()
endforeach()
get_filename_component(dir ${OUTPUT} DIRECTORY)
set(page ${dir}/${NAME}.1)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{LC_ALL} C.UTF-8)
# In the sanitizer build a leak report at the end of --help would fail the page; leaks are the tests' business.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(include_option)
if(DEFINED INCLUDE)
    set(include_option --include=${INCLUDE})
endif()
execute_process(
    COMMAND ${HELP2MAN} --no-info ${include_option} --section=1 --name=${SUMMARY} --version-string=${VERSION}
            --source=${SOURCE} --output=${page} ${PROGRAM}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man ${PROGRAM} failed: ${errors}")
endif()
file(READ ${page} text)
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" text "${text}")
if(NOT text MATCHES "\\.SH \"EXIT STATUS\"")
    message(FATAL_ERROR "${NAME}: the --help of ${PROGRAM} gives no \"Exit status:\" block")
endif()
file(WRITE ${page} "${text}")
execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
endif()
