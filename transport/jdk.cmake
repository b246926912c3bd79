# Finds the JDK that the transport is built and tested against: JAVA_HOME when set, else the
# JDK of the javac on the path. Sets TOLVANE_JDK_HOME (cached, so it can be given by hand),
# TOLVANE_JDK_INCLUDE_DIRS, TOLVANE_LIBJVM and TOLVANE_JAVAC; TOLVANE_JDK_FOUND tells whether
# the JDK has what the transport needs.
if(NOT TOLVANE_JDK_HOME)
  if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(jdk_home "$ENV{JAVA_HOME}")
  else()
    find_program(TOLVANE_JAVAC_ON_PATH javac)
    if(TOLVANE_JAVAC_ON_PATH)
      file(REAL_PATH "${TOLVANE_JAVAC_ON_PATH}" javac_real)
      get_filename_component(jdk_bin "${javac_real}" DIRECTORY)
      get_filename_component(jdk_home "${jdk_bin}" DIRECTORY)
    endif()
  endif()
  set(TOLVANE_JDK_HOME "${jdk_home}" CACHE PATH "JDK whose headers, VM and compiler the build uses")
endif()

set(TOLVANE_JDK_INCLUDE_DIRS "${TOLVANE_JDK_HOME}/include" "${TOLVANE_JDK_HOME}/include/linux")
set(TOLVANE_LIBJVM "${TOLVANE_JDK_HOME}/lib/server/libjvm.so")
set(TOLVANE_JAVAC "${TOLVANE_JDK_HOME}/bin/javac")
if(TOLVANE_JDK_HOME AND EXISTS "${TOLVANE_JDK_HOME}/include/jdwpTransport.h"
   AND EXISTS "${TOLVANE_LIBJVM}" AND EXISTS "${TOLVANE_JAVAC}")
  set(TOLVANE_JDK_FOUND TRUE)
else()
  set(TOLVANE_JDK_FOUND FALSE)
endif()
