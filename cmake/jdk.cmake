# The one JDK the build uses: its JNI headers for the runner, the bridge and the transport, its
# javac and jar for the support classes and the tests' programs, its VM for the tests. Give it
# with -DTOLVANE_JDK_HOME=DIR; by default it is JAVA_HOME when that holds a JDK, else the JDK of
# the javac on the path. Sets TOLVANE_JNI_INCLUDE_DIRS, TOLVANE_LIBJVM and TOLVANE_JAVAC, and
# points CMake's Java support (add_jar) at the same JDK.
set(TOLVANE_JDK_HOME "" CACHE PATH "The JDK the build uses (default: JAVA_HOME, else the javac on the path)")
if(NOT TOLVANE_JDK_HOME)
  if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(jdk_home "$ENV{JAVA_HOME}")
  else()
    find_program(TOLVANE_JAVAC_ON_PATH javac)
    if(NOT TOLVANE_JAVAC_ON_PATH)
      message(FATAL_ERROR "No JDK found: install one (the vorel script does), set JAVA_HOME or give -DTOLVANE_JDK_HOME")
    endif()
    file(REAL_PATH "${TOLVANE_JAVAC_ON_PATH}" javac_real)
    get_filename_component(jdk_bin "${javac_real}" DIRECTORY)
    get_filename_component(jdk_home "${jdk_bin}" DIRECTORY)
  endif()
  set(TOLVANE_JDK_HOME "${jdk_home}" CACHE PATH "The JDK the build uses (default: JAVA_HOME, else the javac on the path)" FORCE)
endif()

set(TOLVANE_JNI_INCLUDE_DIRS "${TOLVANE_JDK_HOME}/include" "${TOLVANE_JDK_HOME}/include/linux")
set(TOLVANE_LIBJVM "${TOLVANE_JDK_HOME}/lib/server/libjvm.so")
set(TOLVANE_JAVAC "${TOLVANE_JDK_HOME}/bin/javac")
foreach(part include/jni.h include/linux/jni_md.h include/jdwpTransport.h lib/server/libjvm.so bin/java bin/javac bin/jar)
  if(NOT EXISTS "${TOLVANE_JDK_HOME}/${part}")
    message(FATAL_ERROR "TOLVANE_JDK_HOME=${TOLVANE_JDK_HOME} is not a JDK the build can use: it has no ${part}")
  endif()
endforeach()

foreach(tool java javac jar)
  string(TOUPPER ${tool} name)
  set(Java_${name}_EXECUTABLE "${TOLVANE_JDK_HOME}/bin/${tool}" CACHE FILEPATH "The JDK's ${tool}" FORCE)
endforeach()
find_package(Java 1.8 REQUIRED COMPONENTS Development)
include(UseJava)
message(STATUS "JDK: ${TOLVANE_JDK_HOME}")
