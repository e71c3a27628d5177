# CLI11 for a cross build: the host package's headers (libcli11-dev).
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
zorvik_host_headers(CLI11::CLI11 CLI)
