velmora_bench(host_bench HostBench.cpp LIBS velmora_host)
target_compile_definitions(host_bench PRIVATE VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
