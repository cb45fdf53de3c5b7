# Every dependency comes from a Debian package.
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS system date_time url json serialization)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)

# Debian's mbedTLS 2.28 ships no CMake package: find the three libraries by hand.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/ssl.h REQUIRED)
find_library(MBEDTLS_LIB mbedtls REQUIRED)
find_library(MBEDX509_LIB mbedx509 REQUIRED)
find_library(MBEDCRYPTO_LIB mbedcrypto REQUIRED)
add_library(orvanta_mbedtls INTERFACE)
target_include_directories(orvanta_mbedtls SYSTEM INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(orvanta_mbedtls INTERFACE ${MBEDTLS_LIB} ${MBEDX509_LIB} ${MBEDCRYPTO_LIB})

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIB zint REQUIRED)
add_library(orvanta_zint INTERFACE)
target_include_directories(orvanta_zint SYSTEM INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(orvanta_zint INTERFACE ${ZINT_LIB})

# CImg is one header; its PNG reader is libpng's.
find_path(CIMG_INCLUDE_DIR CImg.h REQUIRED)
find_package(PNG REQUIRED)
add_library(orvanta_cimg INTERFACE)
target_include_directories(orvanta_cimg SYSTEM INTERFACE ${CIMG_INCLUDE_DIR})
target_link_libraries(orvanta_cimg INTERFACE PNG::PNG)

# The Java binding builds against Debian's OpenJDK 17, also when another JDK comes first on the
# PATH; -DJAVA_HOME=... names another. Only the headers of JNI: the library links no JVM.
if(NOT JAVA_HOME)
  file(GLOB ORVANTA_DEBIAN_JDK LIST_DIRECTORIES true /usr/lib/jvm/java-17-openjdk-*)
  if(ORVANTA_DEBIAN_JDK)
    list(GET ORVANTA_DEBIAN_JDK 0 JAVA_HOME)
  endif()
endif()
find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
find_package(JNI REQUIRED)
include(UseJava)

if(ORVANTA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVANTA_BENCH AND NOT ORVANTA_FUZZ)
  find_package(benchmark REQUIRED)
endif()
