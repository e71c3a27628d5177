# nlohmann-json for a cross build: the host package's headers (nlohmann-json3-dev).
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
zorvik_host_headers(nlohmann_json::nlohmann_json nlohmann)
