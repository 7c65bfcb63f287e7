# Build settings of the devices library: whose signature downloaded code must carry.
#
# TARVEL_CODE_SIGNERS: the SHA-256 digests (hex, ";" between) of the maker's code-signing
# certificates (the DER form of each). A build that leaves it empty makes a test signer of
# its own under <build>/codesign (with openssl) and pins that one, so that its tests can
# sign what they serve; a release build sets the maker's. tarvel_sign_file() signs a built
# file with that test signer (or with the second test signer "other", which is not pinned).
include_guard(GLOBAL)

set(TARVEL_CODE_SIGNERS "" CACHE STRING
    "SHA-256 digests of the code-signing certificates whose signature downloaded code must carry")

set(TARVEL_CODESIGN_DIR ${CMAKE_BINARY_DIR}/codesign)
find_program(TARVEL_OPENSSL openssl)
find_program(TARVEL_OSSLSIGNCODE osslsigncode)

function(_tarvel_make_test_signers)
    set(dir ${TARVEL_CODESIGN_DIR})
    if(EXISTS ${dir}/maker.der AND EXISTS ${dir}/other.der)
        return()
    endif()
    if(NOT TARVEL_OPENSSL)
        message(FATAL_ERROR "openssl is needed to make the build's test code signer (or set TARVEL_CODE_SIGNERS)")
    endif()
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/leaf.cnf "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    execute_process(COMMAND ${TARVEL_OPENSSL} req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.crt
                            -days 7300 -subj "/CN=TarvelMobile Test Root"
                            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
                    WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "openssl could not make the test root certificate")
    endif()
    execute_process(COMMAND ${TARVEL_OPENSSL} x509 -in root.crt -outform der -out root.der WORKING_DIRECTORY ${dir})
    foreach(name maker other)
        execute_process(COMMAND ${TARVEL_OPENSSL} req -newkey rsa:2048 -nodes -keyout ${name}.key -out ${name}.csr
                                -subj "/CN=TarvelMobile Test ${name}"
                        WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        if(rc EQUAL 0)
            execute_process(COMMAND ${TARVEL_OPENSSL} x509 -req -in ${name}.csr -CA root.crt -CAkey root.key
                                    -CAcreateserial -out ${name}.crt -days 7300 -extfile leaf.cnf
                            WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
        endif()
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "openssl could not make the test signer ${name}")
        endif()
        execute_process(COMMAND ${TARVEL_OPENSSL} x509 -in ${name}.crt -outform der -out ${name}.der
                        WORKING_DIRECTORY ${dir})
    endforeach()
endfunction()

set(_tarvel_signers "${TARVEL_CODE_SIGNERS}")
if(_tarvel_signers STREQUAL "")
    _tarvel_make_test_signers()
    file(SHA256 ${TARVEL_CODESIGN_DIR}/maker.der _tarvel_signers)
    message(STATUS "TARVEL_CODE_SIGNERS is empty: downloaded code must carry this build's test signature")
endif()
string(TOLOWER "${_tarvel_signers}" _tarvel_signers)
if(NOT _tarvel_signers MATCHES "^[0-9a-f]+(;[0-9a-f]+)*$")
    message(FATAL_ERROR "TARVEL_CODE_SIGNERS must be SHA-256 digests in hex, separated by ;")
endif()
string(REPLACE ";" "\\;" _tarvel_signers_escaped "${_tarvel_signers}")

get_target_property(_tarvel_devices_type tarvel_devices TYPE)
if(_tarvel_devices_type STREQUAL "INTERFACE_LIBRARY")
    set(_tarvel_scope INTERFACE)
else()
    set(_tarvel_scope PUBLIC)
endif()
target_compile_definitions(tarvel_devices ${_tarvel_scope} "TARVEL_CODE_SIGNERS=\"${_tarvel_signers_escaped}\"")
target_link_libraries(tarvel_devices ${_tarvel_scope} wintrust crypt32)

# Signs the built file of target with the test signer ("maker", the default, or "other") in
# place, after each link. Only for test programs and libraries.
function(tarvel_sign_target target)
    set(signer maker)
    if(ARGC GREATER 1)
        set(signer ${ARGV1})
    endif()
    if(NOT TARVEL_OSSLSIGNCODE)
        message(FATAL_ERROR "osslsigncode is needed to sign the test programs")
    endif()
    if(NOT EXISTS ${TARVEL_CODESIGN_DIR}/${signer}.crt)
        _tarvel_make_test_signers()
    endif()
    set(dir ${TARVEL_CODESIGN_DIR})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${TARVEL_OSSLSIGNCODE} sign -certs ${dir}/${signer}.crt -ac ${dir}/root.crt -key ${dir}/${signer}.key
                -h sha256 -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
        COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
