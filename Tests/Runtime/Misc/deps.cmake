# The test HTTP server speaks TLS through OpenSSL.
find_package(OpenSSL REQUIRED)
target_link_libraries(${name} PRIVATE OpenSSL::SSL OpenSSL::Crypto)
