velmora_bench(udim_bench UdimBench.cpp LIBS velmora_system)
