# Build settings of the messaging library. Both are the same in every installation of one
# product: stored credentials and device identifiers made by one build are read by the next.
include_guard(GLOBAL)

set(TARVEL_CREDENTIAL_PASSPHRASE "TarvelMobileCredentials!" CACHE STRING
    "Pass phrase of the stored-credential cipher (24 characters)")
set(TARVEL_DEVICE_ID_DATA "TarvelMobileDeviceId01" CACHE STRING
    "Application data hashed into the device identifier (22 characters)")

foreach(setting TARVEL_CREDENTIAL_PASSPHRASE:24 TARVEL_DEVICE_ID_DATA:22)
    string(REPLACE ":" ";" parts ${setting})
    list(GET parts 0 name)
    list(GET parts 1 length)
    string(LENGTH "${${name}}" actual)
    if(NOT actual EQUAL length OR "${${name}}" MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${name} must be ${length} characters without quotes or backslashes")
    endif()
endforeach()

get_target_property(_tarvel_messaging_type tarvel_messaging TYPE)
if(_tarvel_messaging_type STREQUAL "INTERFACE_LIBRARY")
    set(_tarvel_scope INTERFACE)
else()
    set(_tarvel_scope PUBLIC)
endif()
target_compile_definitions(tarvel_messaging ${_tarvel_scope}
    "TARVEL_CREDENTIAL_PASSPHRASE=\"${TARVEL_CREDENTIAL_PASSPHRASE}\""
    "TARVEL_DEVICE_ID_DATA=\"${TARVEL_DEVICE_ID_DATA}\"")
